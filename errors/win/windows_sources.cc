/*
 * Gathers facts about the running program and the machine through the Win32 API: executable path,
 * bitness, file size, clock texts, processor name and speed, physical memory, compiler text,
 * window titles and Windows version. Each WindowsSystem method and each free function makes its
 * own calls and keeps no state, so any order of calls works. WindowsPlatform only forwards
 * requests to the gui, xb and tables layers: the dialog, the window-loop test, the stop box, the
 * resource release and the net-error flag, and it posts the quit message itself.
 */
#include "errors/win/windows_sources.h"

#include <intrin.h>
#include <windows.h>

#include "errors/win/error_dialog.h"
#include "errors/win/errorsys.h"
#include "gui/module.h"
#include "runtime/alert.h"
#include "runtime/date_text.h"
#include "runtime/start_time.h"
#include "runtime/text_compare.h"
#include "tables/workarea.h"

namespace errors {

std::string WindowsSystem::ProgramPath() {
  return gui::GetModuleFileName(nullptr);
}

// Pointer size in bits: 32 in a 32-bit build, 64 in a 64-bit one.
int WindowsSystem::ProgramBits() {
  return static_cast<int>(sizeof(void*) * 8);
}

namespace {

// A full path as the wide file functions take it past 260 characters: "\\?\C:\..." or
// "\\?\UNC\server\...". A relative path is left as it is.
std::wstring ExtendedLengthPath(const std::string& ansi) {
  // The first call only measures the wide length; n is 0 for an empty or unconvertible string,
  // which then gives an empty result without a second call.
  const int n =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  // Examples: "C:\data\a.xls" becomes "\\?\C:\data\a.xls", "\\srv\share\a" becomes
  // "\\?\UNC\srv\share\a"; a path that already has the prefix is kept, so a second pass changes
  // nothing.
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
  return wide;
}

}  // namespace

long long WindowsSystem::FileSize(const std::string& path) {
  // The wide function with an extended-length path: the program's path may be longer
  // than the 260 characters the ANSI functions take.
  WIN32_FIND_DATAW data;
  HANDLE found = FindFirstFileW(ExtendedLengthPath(path).c_str(), &data);
  // A missing file or a failed search gives 0, the same answer as an empty file.
  if (found == INVALID_HANDLE_VALUE) return 0;
  FindClose(found);
  // The high and low 32-bit halves of the size are joined into one value.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string WindowsSystem::TimeFromStart() {
  return xb::TimeFromStart();
}
xb::Date WindowsSystem::Today() {
  return xb::Today();
}
std::string WindowsSystem::Now() {
  return xb::TimeText();
}
std::string WindowsSystem::ProcessorName() {
  return GETCPU();
}

long WindowsSystem::ProcessorMhz() {
  // Time-stamp counter ticks over a short interval of the performance counter.
  LARGE_INTEGER frequency, start, now;
  // Without a performance counter the answer is 0 rather than a division by zero.
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) return 0;
  QueryPerformanceCounter(&start);
  const unsigned long long tsc_start = __rdtsc();
  const LONGLONG span = frequency.QuadPart / 50;  // 20 ms
  do {
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < span);
  const unsigned long long ticks = __rdtsc() - tsc_start;
  const double seconds =
      static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  // Example: 60,000,000 ticks in 0.02 s are 3e9 ticks per second, so 3000 MHz; adding 0.5 before
  // the cast rounds to the nearest MHz.
  return static_cast<long>(static_cast<double>(ticks) / seconds / 1e6 + 0.5);
}

double WindowsSystem::PhysicalMemory() {
  MEMORYSTATUSEX status;
  // dwLength must be set before the call; a failed call gives 0.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return static_cast<double>(status.ullTotalPhys);
}

int WindowsSystem::FreeResources(int) {
  return 90;
}

std::string WindowsSystem::CompilerVersion() {
  return "GNU C++ " __VERSION__ ", mingw-w64 run time " __MINGW64_VERSION_STR;
}

std::vector<std::string> WindowsSystem::WindowTitles() {
  std::vector<std::string> titles;
  HWND active = GetActiveWindow();
  if (!active) return titles;
  // Walks the windows at the level of the active window, from the first in Z order. There is an
  // empty list when this thread has no active window. Repeated titles, compared exactly, are kept
  // once in first-seen order; a window without text adds one empty title.
  for (HWND w = GetWindow(active, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char buffer[512];
    const int n = GetWindowTextA(w, buffer, sizeof buffer);
    const std::string title(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    bool seen = false;
    for (const std::string& t : titles) {
      if (xb::TextEqualsExact(t, title)) {
        seen = true;
        break;
      }
    }
    if (!seen) titles.push_back(title);
  }
  return titles;
}

WindowsVersion QueryWindowsVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  WindowsVersion v;
  if (!GetVersionExA(&info)) return v;
  v.major = static_cast<int>(info.dwMajorVersion);
  v.minor = static_cast<int>(info.dwMinorVersion);
  // Only the low word of the build number is kept.
  v.build = static_cast<int>(info.dwBuildNumber & 0xFFFF);
  v.service_pack = info.szCSDVersion;
  v.platform = static_cast<int>(info.dwPlatformId);
  return v;
}

bool IsNtFamily() {
  // GetVersion sets its high bit on the non-NT platforms.
  return (GetVersion() & 0x80000000u) == 0;
}

std::string ErrorProgramDirectory() {
  const std::string path = gui::GetModuleFileName(nullptr);
  const size_t slash = path.rfind('\\');
  // The directory comes without a trailing backslash; it is empty when the path has no backslash.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::optional<bool> WindowsPlatform::ShowDialog(const DialogRequest& request) {
  return ShowErrorDialog(request);
}

bool WindowsPlatform::WindowLoopRunning() {
  return gui::WindowLoopRunning();
}

void WindowsPlatform::ShowStop(const std::string& title, const std::string& text) {
  xb::ShowStopBox(title, text);
}

void WindowsPlatform::ReleaseFrameworkResources() {
  gui::ReleaseResources();
}

void WindowsPlatform::PostQuit() {
  PostQuitMessage(0);
}

void WindowsPlatform::SetNetError(bool value) {
  tables::SetNetError(value);
}

}  // namespace errors
