// Pixel sizes of the program are given at 96 DPI; these scale them to the DPI a window is
// shown at.
// - WindowDpi: GetDpiForWindow where the system has it (looked up at run time, so the
//   program still starts on systems without it), else the screen's LOGPIXELSY; 96 when
//   neither answers. A null window gives the screen's DPI.
// - ScaleToDpi: pixels × dpi / 96, rounded to the nearest pixel; exact at 96 DPI.
// - Messages a DPI change brings (defined here for headers that lack them).
#pragma once

#include <windows.h>

namespace gui {

inline constexpr int kBaseDpi = 96;
inline constexpr UINT kWmDpiChanged = 0x02E0;             // top-level window: wParam new DPI
inline constexpr UINT kWmDpiChangedAfterParent = 0x02E3;  // child windows, after the parent

int WindowDpi(HWND hwnd);
int ScaleToDpi(int pixels, int dpi);
inline int ScaleForWindow(HWND hwnd, int pixels) {
  return ScaleToDpi(pixels, WindowDpi(hwnd));
}

// Asks the dialog manager to leave a dialog's size and its controls' places alone on a
// DPI change (it still sends the controls their new font), for dialogs that lay
// themselves out; false where the system has no such setting (nor does it then move them).
bool KeepDialogLayoutOnDpiChange(HWND dialog);

}  // namespace gui
