/*
 * Looks for notepad.exe in the system directory, then in the Windows directory, and keeps the
 * first path that names an existing file. It starts that program on a log file, with both paths
 * quoted.
 */
#include "errors/win/notepad.h"

#include <vector>

namespace errors {

namespace {

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

using DirectoryQuery = UINT(WINAPI*)(LPSTR, UINT);

std::string NotepadIn(DirectoryQuery directory_of) {
  // A first call with no buffer returns the size needed, terminator included; the second returns
  // the length without it. A length not below that size means the buffer was too small, so the
  // result is empty.
  const UINT needed = directory_of(nullptr, 0);
  if (needed == 0) return {};
  std::string dir(needed, '\0');
  const UINT length = directory_of(dir.data(), needed);
  if (length == 0 || length >= needed) return {};
  dir.resize(length);
  // A directory already ending in a backslash, such as a drive root, gets none added.
  if (dir.back() != '\\') dir += '\\';
  return dir + "notepad.exe";
}

}  // namespace

std::string SystemNotepadPath() {
  for (DirectoryQuery directory_of : {&GetSystemDirectoryA, &GetWindowsDirectoryA}) {
    const std::string path = NotepadIn(directory_of);
    if (!path.empty() && IsFile(path)) return path;
  }
  return {};
}

std::string NotepadCommandLine(const std::string& notepad, const std::string& file) {
  return "\"" + notepad + "\" \"" + file + "\"";
}

HANDLE StartSystemNotepad(const std::string& file) {
  const std::string notepad = SystemNotepadPath();
  if (notepad.empty()) return nullptr;
  // CreateProcessA may write into its command line, so it gets a modifiable string.
  std::string command = NotepadCommandLine(notepad, file);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  // The application name is given whole: no search of the program's or the working
  // directory takes place.
  if (!CreateProcessA(notepad.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

}  // namespace errors
