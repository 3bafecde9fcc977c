/*
 * Runs the framework's modal message loop, takes the mouse and keyboard for a new dialog, and
 * centres windows in the work area. RunModalLoop pumps the whole thread's queue but feeds the
 * dialog manager only for its dialog.
 */
#include "gui/modal.h"

#include "gui/window.h"

namespace gui {

void RunModalLoop(HWND dialog, const std::function<bool()>& done,
                  const std::function<bool(const MSG&)>& take) {
  MSG msg;
  while (!done() && IsWindow(dialog)) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessage returns 0 for WM_QUIT; posting it again with the same code lets the outer loop
    // end too.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside ours
      break;
    }
    if (got < 0) break;
    if (!(take && take(msg)) && !IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    RethrowPending();
  }
}

void TakeInput(HWND dialog) {
  if (HWND holder = GetCapture()) {
    SendMessageA(holder, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  SetForegroundWindow(dialog);
}

POINT CenteredOrigin(int width, int height) {
  // Screen size serves if the work-area query fails. In a 0,0,1920,1040 work area, a 400×300
  // window gets origin (760, 370).
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return POINT{area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2};
}

void CenterWindow(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const POINT origin = CenteredOrigin(r.right - r.left, r.bottom - r.top);
  SetWindowPos(hwnd, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace gui
