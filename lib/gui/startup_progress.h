// StartupProgress: a small window that shows, while the program starts, which table and
// index tag is being built and how far it is.
//
// Contract:
//   - Nothing shows until delay_ms have passed since construction: a quick start-up never
//     sees the window. The first Update() after that creates it, centred on the screen,
//     with a line of text and a progress bar.
//   - Update() sets the text and the per-cent figure (clamped to 0..100) and lets the
//     window messages of this thread through, so the window paints and can be moved;
//     a quit message met there is posted again for the program's own loop.
//   - The destructor closes the window (before the main dialog appears).
// GUI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace gui {

class StartupProgress {
 public:
  explicit StartupProgress(unsigned delay_ms = 1000);
  ~StartupProgress();
  StartupProgress(const StartupProgress&) = delete;
  StartupProgress& operator=(const StartupProgress&) = delete;

  void Update(const std::string& text, int percent);

  HWND hwnd() const { return window_; }
  static constexpr const char* kClassName = "XbStartupProgress";

 private:
  void Create();

  ULONGLONG show_at_;
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HWND bar_ = nullptr;
};

}  // namespace gui
