// A stand-in planted as Notepad.exe: when it is run, it leaves planted_ran.txt beside itself.
#include <windows.h>

#include <string>

int main() {
  char path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string marker(path, length);
  marker.resize(marker.rfind('\\') + 1);
  marker += "planted_ran.txt";
  HANDLE file = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 0;
}
