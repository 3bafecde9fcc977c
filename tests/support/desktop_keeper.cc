// Keeps the desktop of a Wine prefix open while the programs of a test run come and go.
// Wine closes a desktop (and ends the process that manages it) a
// second after its last program ends, and starts it again for the next program, so a
// program can start while the old desktop is being closed, and each start pays for a new
// desktop. A process that stays is a user of the desktop, so it is never closed between
// programs.
//
// Started detached by scripts/wine-run.sh. One keeper per prefix (a named mutex); it ends
// once no other program has run in the prefix for kIdleMillis, and in any case after
// kLongestMillis, so the prefix's server can end as before.
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <cctype>
#include <string>

namespace {

constexpr DWORD kPollMillis = 500;
constexpr DWORD kIdleMillis = 20000;
constexpr ULONGLONG kLongestMillis = 3ull * 60 * 60 * 1000;

// Wine's own long-lived processes: they come with the prefix's server, not with a program.
bool IsWineService(const char* exe_name) {
  static const char* const kServices[] = {
      "services.exe", "winedevice.exe", "plugplay.exe",        "rpcss.exe",    "svchost.exe",
      "explorer.exe", "conhost.exe",    "winemenubuilder.exe", "wineboot.exe", "tabtip.exe"};
  std::string name(exe_name);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* service : kServices)
    if (name == service) return true;
  return false;
}

bool AnotherProgramRuns() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return true;  // unknown: keep the desktop
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32First(snapshot, &entry); more && !found;
       more = Process32Next(snapshot, &entry)) {
    found =
        entry.th32ProcessID != self && entry.th32ProcessID != 0 && !IsWineService(entry.szExeFile);
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace

int main() {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "xlsamples-desktop-keeper");
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  // A thread becomes a user of the desktop when it first uses the window manager.
  GetDesktopWindow();
  const ULONGLONG started = GetTickCount64();
  DWORD idle = 0;
  while (idle < kIdleMillis && GetTickCount64() - started < kLongestMillis) {
    Sleep(kPollMillis);
    idle = AnotherProgramRuns() ? 0 : idle + kPollMillis;
  }
  CloseHandle(mutex);
  return 0;
}
