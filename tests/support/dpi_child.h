// Runs tests of this test program again in a program of its own under another screen
// DPI, and brings back the figures that program measured.
//
// The DPI is the session's LogPixels setting, which Wine reads once as each program
// starts: it is set for the child's start and put back in every path. Any Wine program
// started meanwhile in the same prefix sees it too, so tests using this run under the
// GUI resource lock, as every GUI test does.
//
//   Parent:  DpiRun run = RunAtDpi(144, "Suite.Test");   figures by name, exit code
//   Child:   if (AskedDpi()) ...; ReportFigure("row height", grid.RowHeight());
// ReportFigure does nothing outside such a child, so the measuring test also runs on
// its own, at whatever DPI the session has.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dpi_test {

// The LogPixels setting of the session, for the programs started while it lives.
class DpiSetting {
 public:
  explicit DpiSetting(DWORD dpi);
  ~DpiSetting();
  DpiSetting(const DpiSetting&) = delete;
  DpiSetting& operator=(const DpiSetting&) = delete;
  bool ok() const { return ok_; }

 private:
  struct Old {
    bool had = false;
    DWORD value = 0;
  };
  static bool Set(HKEY root, const char* path, DWORD dpi, Old* old);
  static void Restore(HKEY root, const char* path, const Old& old);
  Old desktop_, fonts_;
  bool ok_ = false;
};

struct DpiRun {
  bool started = false;
  DWORD exit_code = 1;  // the child's; 1 when it did not end in time
  std::map<std::string, int> figures;
};

// Runs this program with --gtest_filter=`filter` under `dpi` and waits (a minute at most).
DpiRun RunAtDpi(int dpi, const std::string& filter);

// In a child of RunAtDpi: the DPI it was started under; 0 elsewhere.
int AskedDpi();

// In a child of RunAtDpi: a figure for the parent (the last value of a name counts).
void ReportFigure(const std::string& name, int value);

// The screen's DPI as this program sees it.
int ScreenDpi();

// The height of a character cell of `font` drawn in `hwnd`.
int CellHeight(HWND hwnd, HFONT font);

struct Tolerance {
  int pixels = 1;   // rounding
  int percent = 0;  // of the expected value, for sizes that follow a font's metrics
};

// The figures of `scaled` (measured at `dpi`) that are not their value in `base` (at 96
// DPI) times dpi / 96 within the tolerance, and those missing: one text each.
std::vector<std::string> ScalingFaults(
    const std::map<std::string, int>& base, const std::map<std::string, int>& scaled, int dpi,
    const std::function<Tolerance(const std::string&)>& tolerance);

}  // namespace dpi_test
