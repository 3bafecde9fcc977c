/*
 * Puts a DPI in place for one child run of this test program and carries figures back from it.
 * DpiSetting writes LogPixels under two registry keys and, when destroyed, writes back or deletes
 * what was there. RunAtDpi keeps one alive while the child starts, and passes the DPI and a fresh
 * figures file to it through environment variables. The child appends "name<TAB>value" lines to
 * that file with ReportFigure, and the parent reads them once the child has ended. ScalingFaults
 * compares two such figure maps.
 */
#include "dpi_child.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace dpi_test {

namespace {

constexpr char kDpiVariable[] = "XB_TEST_DPI";
constexpr char kFiguresVariable[] = "XB_TEST_DPI_FIGURES";

std::string Variable(const char* name) {
  char value[MAX_PATH * 2] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // When the value does not fit, n is the size needed, which is larger than the buffer, so it is
  // treated like an unset variable (n == 0) and gives an empty string.
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

std::string FiguresPath() {
  char dir[MAX_PATH] = {}, path[MAX_PATH] = {};
  GetTempPathA(sizeof dir, dir);
  // A unique number of 0 makes GetTempFileNameA create the file, which reserves the name. The
  // child only appends to it.
  GetTempFileNameA(dir, "dpi", 0, path);  // made empty
  return path;
}

}  // namespace

DpiSetting::DpiSetting(DWORD dpi) {
  // ok_ is true only when both writes succeed. The second key is not touched when the first fails.
  ok_ = Set(HKEY_CURRENT_USER, "Control Panel\\Desktop", dpi, &desktop_) &&
        Set(HKEY_CURRENT_CONFIG, "Software\\Fonts", dpi, &fonts_);
}

DpiSetting::~DpiSetting() {
  Restore(HKEY_CURRENT_USER, "Control Panel\\Desktop", desktop_);
  Restore(HKEY_CURRENT_CONFIG, "Software\\Fonts", fonts_);
}

bool DpiSetting::Set(HKEY root, const char* path, DWORD dpi, Old* old) {
  HKEY key;
  if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  DWORD size = sizeof old->value, type = 0;
  // had is true only for an existing REG_DWORD value. Anything else counts as absent, so Restore
  // deletes the value instead of writing it back.
  old->had = RegQueryValueExA(key, "LogPixels", nullptr, &type,
                              reinterpret_cast<BYTE*>(&old->value), &size) == ERROR_SUCCESS &&
             type == REG_DWORD;
  const bool set = RegSetValueExA(key, "LogPixels", 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) == ERROR_SUCCESS;
  RegCloseKey(key);
  return set;
}

void DpiSetting::Restore(HKEY root, const char* path, const Old& old) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  if (old.had) {
    RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old.value),
                   sizeof old.value);
  } else {
    RegDeleteValueA(key, "LogPixels");
  }
  RegCloseKey(key);
}

DpiRun RunAtDpi(int dpi, const std::string& filter) {
  DpiRun run;
  char self[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string figures = FiguresPath();
  {
    // The block ends only after the child has exited or been killed, so the old setting is back
    // before the figures are read, on the early return too.
    DpiSetting setting(static_cast<DWORD>(dpi));
    if (!setting.ok()) return run;
    // These are set in this process because CreateProcessA is given no environment block, so the
    // child inherits them. They are cleared right after the start.
    SetEnvironmentVariableA(kDpiVariable, std::to_string(dpi).c_str());
    SetEnvironmentVariableA(kFiguresVariable, figures.c_str());
    std::string command = std::string("\"") + self + "\" --gtest_filter=" + filter;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    run.started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &child);
    SetEnvironmentVariableA(kDpiVariable, nullptr);
    SetEnvironmentVariableA(kFiguresVariable, nullptr);
    if (run.started) {
      // On a timeout the child is killed, and exit_code keeps its default of 1.
      if (WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(child.hProcess, &run.exit_code);
      } else {
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, 10000);
      }
      CloseHandle(child.hThread);
      CloseHandle(child.hProcess);
    }
  }
  std::ifstream in(figures);
  std::string line;
  while (std::getline(in, line)) {
    // The last tab splits name from value, so a name may contain tabs. A later line for the same
    // name overwrites an earlier one, and atoi makes an unreadable value 0.
    const size_t tab = line.rfind('\t');
    if (tab != std::string::npos) run.figures[line.substr(0, tab)] = std::atoi(&line[tab + 1]);
  }
  in.close();
  DeleteFileA(figures.c_str());
  return run;
}

int AskedDpi() {
  return std::atoi(Variable(kDpiVariable).c_str());
}

void ReportFigure(const std::string& name, int value) {
  const std::string path = Variable(kFiguresVariable);
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  out << name << '\t' << value << '\n';
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

std::vector<std::string> ScalingFaults(
    const std::map<std::string, int>& base, const std::map<std::string, int>& scaled, int dpi,
    const std::function<Tolerance(const std::string&)>& tolerance) {
  std::vector<std::string> faults;
  // Only names in base are checked. Extra names in scaled are ignored.
  for (const auto& [name, value] : base) {
    const auto found = scaled.find(name);
    if (found == scaled.end()) {
      faults.push_back(name + ": not measured at " + std::to_string(dpi) + " DPI");
      continue;
    }
    // MulDiv scales with rounding. For example, 20 at 144 DPI expects 30. With pixels 1 and
    // percent 10, allowed is 1 + 30*10/100 = 4, so 33 passes and 35 fails.
    const int expected = MulDiv(value, dpi, 96);
    const Tolerance t = tolerance(name);
    const int allowed = t.pixels + std::abs(expected) * t.percent / 100;
    if (std::abs(found->second - expected) > allowed) {
      faults.push_back(name + ": " + std::to_string(found->second) + " at " + std::to_string(dpi) +
                       " DPI, expected " + std::to_string(expected) + " (" + std::to_string(value) +
                       " at 96) within " + std::to_string(allowed));
    }
  }
  return faults;
}

int CellHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // tmHeight is ascent plus descent, without external leading.
  return tm.tmHeight;
}

}  // namespace dpi_test
