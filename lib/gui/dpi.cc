/*
 * Looks up optional user32 functions at run time, so a missing entry point gives a null pointer
 * instead of a failed start. WindowDpi falls back from the per-window DPI to the screen's
 * LOGPIXELSY to 96.
 */
#include "gui/dpi.h"

namespace gui {

namespace {

template <class Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  // Null when user32 is not loaded in the process.
  if (!user32) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  // No screen DC gives 0, which WindowDpi takes as no answer.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace

int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Static: the lookup happens once, on the first call.
  static const GetDpiForWindowFn get_dpi = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  int dpi = hwnd && get_dpi ? static_cast<int>(get_dpi(hwnd)) : 0;
  if (dpi <= 0) dpi = ScreenDpi();
  return dpi > 0 ? dpi : kBaseDpi;
}

int ScaleToDpi(int pixels, int dpi) {
  // MulDiv rounds to the nearest pixel: 10 pixels at 144 DPI gives 15.
  return dpi == kBaseDpi ? pixels : MulDiv(pixels, dpi, kBaseDpi);
}

bool KeepDialogLayoutOnDpiChange(HWND dialog) {
  using SetBehaviorFn = BOOL(WINAPI*)(HWND, int mask, int values);
  static const SetBehaviorFn set_behavior =
      User32Function<SetBehaviorFn>("SetDialogDpiChangeBehavior");
  constexpr int kDisableResize = 0x0002;           // DDC_DISABLE_RESIZE
  constexpr int kDisableControlRelayout = 0x0004;  // DDC_DISABLE_CONTROL_RELAYOUT
  constexpr int kKeep = kDisableResize | kDisableControlRelayout;
  // Mask and values are both kKeep, turning both behaviours on; false when the function is absent.
  return set_behavior && set_behavior(dialog, kKeep, kKeep);
}

}  // namespace gui
