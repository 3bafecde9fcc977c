/*
 * Measures a text in the font a control draws with, through the control's own device context,
 * putting the previous font back before the context is released, and adds the control's client
 * rectangle.
 */
#include "control_text.h"

namespace dpi_test {

TextFit MeasureControlText(HWND control, std::string text) {
  TextFit fit;
  // Only the first '&' is dropped, so "&&" keeps one ampersand.
  if (const size_t amp = text.find('&'); amp != std::string::npos) text.erase(amp, 1);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &fit.extent);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  fit.cell_height = tm.tmHeight;
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  GetClientRect(control, &fit.client);
  return fit;
}

}  // namespace dpi_test
