// Where things are: font metrics, row and header heights, which columns are shown where.
#include <algorithm>

#include "gui/dpi.h"
#include "gui/xbrowse_impl.h"

namespace gui {

namespace {

// Selects the font only for the measurement and selects the previous object back, so the DC is
// handed to ReleaseDC as it was.
int FontHeight(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return tm.tmHeight;
}

// Measures the whole string as one line; line breaks are not split out.
int TextWidth(HDC dc, HFONT font, const std::string& text) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

}  // namespace

int GridWindow::Px(const TXBrowse& g, int pixels) {
  return ScaleToDpi(pixels, g.dpi_);
}

// A negative width counts as 0 before scaling.
int GridWindow::ColumnPixels(const TXBrowse& g, const TXBrwColumn& c) {
  return Px(g, std::max(0, c.nWidth));
}

// A column's own font is scaled to the grid's DPI; the grid's font comes from the dialog,
// which made it for its DPI already.
HFONT GridWindow::FontFor(const TXBrowse& g, const TFont* font) {
  if (font && font->handle()) return font->ForDpi(g.dpi_);
  return g.font_ ? g.font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Without a window the heights keep their old values. Both heights use the tallest font of the
// grid and its columns; for example, with font height 16 and one line at 96 DPI, the header is 16
// + 6 = 22 and a row is 16 + 4 = 20, or 21 with row lines.
void GridWindow::MeasureFonts(TXBrowse& g) {
  if (!g.hwnd_) return;
  HDC dc = GetDC(g.hwnd_);
  int header = FontHeight(dc, FontFor(g, nullptr));
  int data = header;
  for (const auto& c : g.aCols) {
    header = std::max(header, FontHeight(dc, FontFor(g, c->oHeaderFont)));
    data = std::max(data, FontHeight(dc, FontFor(g, c->oDataFont)));
  }
  ReleaseDC(g.hwnd_, dc);
  g.header_height_ = std::max(1, g.nHeaderLines) * header + Px(g, kHeaderPadding);
  g.row_height_ =
      std::max(1, g.nDataLines) * data + Px(g, kRowPadding) + (g.nRowDividerStyle ? 1 : 0);
}

// Only columns with nWidth <= 0 are measured, and the result makes nWidth positive, so a later
// call leaves them alone. Cell text is read only when the source stands on a row.
void GridWindow::MeasureAutoColumns(TXBrowse& g) {
  bool have_row = g.source_ && g.source_->KeyCount() > 0 && !g.source_->Eof();
  HDC dc = GetDC(g.hwnd_);
  for (const auto& c : g.aCols) {
    if (c->nWidth > 0) continue;
    int w = TextWidth(dc, FontFor(g, c->oHeaderFont), c->cHeader);
    if (have_row && c->bStrData)
      w = std::max(w, TextWidth(dc, FontFor(g, c->oDataFont), c->bStrData()));
    // Kept at 96 DPI like a width the program sets, rounded up so that the text fits.
    const int at_base = (w * kBaseDpi + g.dpi_ - 1) / g.dpi_;
    // Example at 144 DPI: a 46-pixel text gives (4416 + 143) / 144 = 31, then 31 + 6 + 4 = 41.
    c->nWidth = at_base + 2 * kCellInset + kAutoMargin;
  }
  ReleaseDC(g.hwnd_, dc);
}

// A client rect always starts at 0,0, so its right edge is the width.
int GridWindow::ClientWidth(const TXBrowse& g) {
  RECT r{};
  GetClientRect(g.hwnd_, &r);
  return r.right;
}

int GridWindow::ClientHeight(const TXBrowse& g) {
  RECT r{};
  GetClientRect(g.hwnd_, &r);
  return r.bottom;
}

// Keeps an nFreeze beyond the column count or below zero from indexing outside aCols.
int GridWindow::FrozenCount(const TXBrowse& g) {
  return std::clamp(g.nFreeze, 0, static_cast<int>(g.aCols.size()));
}

// Frozen columns are placed even past the right edge. Scrolled columns stop once x reaches the
// width, so the last one may be cut off.
std::vector<PlacedColumn> GridWindow::Placed(const TXBrowse& g, int offset) {
  std::vector<PlacedColumn> placed;
  if (!g.hwnd_) return placed;
  const int width = ClientWidth(g);
  const int n = static_cast<int>(g.aCols.size());
  const int frozen = FrozenCount(g);
  int x = g.SelectorWidth();
  auto place = [&](int number) {
    const int w = ColumnPixels(g, *g.aCols[number - 1]);
    placed.push_back({number, x, x + w});
    x += w + DividerWidth(g);
  };
  for (int i = 1; i <= frozen; ++i) place(i);
  for (int i = frozen + 1 + offset; i <= n && x < width; ++i) place(i);
  return placed;
}

// Sums the movable widths from the last column back. With a room of 200 and widths 50, 100, 120,
// the sums are 120 then 220 > 200, giving offset 2. The cap keeps at least one movable column
// scrollable.
int GridWindow::MaxOffset(const TXBrowse& g) {
  const int n = static_cast<int>(g.aCols.size());
  const int frozen = FrozenCount(g);
  const int movable = n - frozen;
  if (movable <= 0 || !g.hwnd_) return 0;
  int left = g.SelectorWidth();
  for (int i = 1; i <= frozen; ++i) left += ColumnPixels(g, *g.aCols[i - 1]) + DividerWidth(g);
  const int room = ClientWidth(g) - left;
  // The smallest offset at which the columns from there to the last one all fit.
  int suffix = 0;
  for (int o = movable - 1; o >= 0; --o) {
    suffix += ColumnPixels(g, *g.aCols[frozen + o]) + DividerWidth(g);
    if (suffix > room) return std::min(o + 1, movable - 1);
  }
  return 0;
}

RECT GridWindow::RowRect(const TXBrowse& g, int row) {
  int top = g.header_height_ + (row - 1) * g.row_height_;
  return RECT{0, top, ClientWidth(g), top + g.row_height_};
}

// Example with a 22-pixel header and 20-pixel rows: y = 45 gives 23 / 20 + 1 = 2.
int GridWindow::RowAt(const TXBrowse& g, int y) {
  if (y < g.header_height_ || g.row_height_ <= 0) return 0;
  int row = (y - g.header_height_) / g.row_height_ + 1;
  return row <= g.RowCount() ? row : 0;
}

// The divider pixel counts as part of the column to its left; the selector strip gives 0.
int GridWindow::ColumnAt(const TXBrowse& g, int x) {
  for (const PlacedColumn& p : Placed(g)) {
    if (x >= p.left && x < p.right + DividerWidth(g)) return p.number;
  }
  return 0;
}

}  // namespace gui
