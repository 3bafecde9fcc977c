// A control's text measured in the font the control draws with, for the tests that
// check a text fits its control at the DPI they run at.
#pragma once

#include <windows.h>

#include <string>

namespace dpi_test {

struct TextFit {
  SIZE extent{};        // the text's width and height
  int cell_height = 0;  // the font's character cell height
  RECT client{};        // the control's client area
};

// Measures `text` as `control` draws it: in its WM_GETFONT font, without the first '&'
// (a mnemonic marker, not drawn).
TextFit MeasureControlText(HWND control, std::string text);

}  // namespace dpi_test
