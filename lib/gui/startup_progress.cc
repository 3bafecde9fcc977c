/*
 * Shows a start-up progress window only once a delay has passed. The constructor fixes the tick
 * count from which the window may appear, and the first Update() at or after it creates a centred
 * tool window holding a static text line and a progress bar ranged 0..100. Each Update() after
 * that sets the text and position, then pumps this thread's queue so the window paints. The
 * destructor destroys the window, and its children go with it.
 */
#include "gui/startup_progress.h"

#include <commctrl.h>

#include <algorithm>

namespace gui {

namespace {

// Client-area size in pixels. AdjustWindowRect turns it into the frame size, and both children are
// laid out inside with 16-pixel margins (width kWidth - 32).
constexpr int kWidth = 420, kHeight = 110;

bool RegisterOnce(HINSTANCE instance) {
  // The function-local static registers once per process, and a failed registration is remembered
  // too, so later Create() calls return without trying again.
  static const bool registered = [instance] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
    // System-colour brushes are given as the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = StartupProgress::kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  return registered;
}

}  // namespace

StartupProgress::StartupProgress(unsigned delay_ms) : show_at_(GetTickCount64() + delay_ms) {}

StartupProgress::~StartupProgress() {
  if (window_) DestroyWindow(window_);
}

void StartupProgress::Create() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  if (!RegisterOnce(instance)) return;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
  RECT frame{0, 0, kWidth, kHeight};
  AdjustWindowRect(&frame, style, FALSE);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // Centred on the primary screen: with a 1920-pixel screen and a frame that comes to 440 pixels,
  // x = (1920 - 440) / 2 = 740.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "Starting ...", style, x, y, w, h,
                            nullptr, nullptr, instance, nullptr);
  if (!window_) return;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  text_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 16, 18,
                          kWidth - 32, 20, window_, nullptr, instance, nullptr);
  bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 16, 52, kWidth - 32, 22,
                         window_, nullptr, instance, nullptr);
  if (text_) SendMessageA(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (bar_) SendMessageA(bar_, PBM_SETRANGE32, 0, 100);
  // Shown without activation, so the window that has the focus keeps it.
  ShowWindow(window_, SW_SHOWNOACTIVATE);
}

void StartupProgress::Update(const std::string& text, int percent) {
  if (!window_) {
    // Calls made before show_at_ create nothing and drop their text and percent; the first later
    // call creates the window and shows that call's state.
    if (GetTickCount64() < show_at_) return;
    Create();
    if (!window_) return;
  }
  if (text_) SetWindowTextA(text_, text.c_str());
  if (bar_) SendMessageA(bar_, PBM_SETPOS, WPARAM(std::clamp(percent, 0, 100)), 0);
  MSG msg;
  // Drains every pending message of the thread, not only this window's; WM_QUIT is posted again
  // and ends the loop so the program's own loop still sees it.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace gui
