// The grid at 96, 144 and 192 DPI: its font, row and header heights, column widths and
// record selector scale by DPI / 96. Each DPI runs in a program of its own.
#include <gtest/gtest.h>

#include <string>

#include "dpi_child.h"
#include "dpi_scaling.h"
#include "grid_harness.h"
#include "gui/dpi.h"

namespace {

int Width(const RECT& r) {
  return r.right - r.left;
}

// Measured at the DPI this program runs at and reported to the test below; on its own it
// checks what holds at any DPI.
TEST(GridDpi, SizesAtTheScreensDpi) {
  const int dpi = dpi_test::ScreenDpi();
  if (const int asked = dpi_test::AskedDpi()) {
    ASSERT_EQ(dpi, asked);
  }
  using dpi_test::ReportFigure;

  gui::TFont* font = gui::TFont::New("Arial", 0, -14);
  {
    GridHarness h;  // six configured columns
    gui::TXBrowse& g = h.grid();
    for (auto& c : g.aCols) c->oDataFont = font;
    g.Refresh();
    EXPECT_EQ(g.Dpi(), dpi);
    LOGFONTA drawn{};
    ASSERT_EQ(GetObjectA(font->ForDpi(g.Dpi()), sizeof drawn, &drawn), int{sizeof drawn});
    EXPECT_EQ(drawn.lfHeight, MulDiv(-14, dpi, 96)) << "a character height of 14 pixels at 96";
    EXPECT_EQ(drawn.lfFaceName, std::string("Arial"));
    const int text_height = dpi_test::CellHeight(h.hwnd(), font->ForDpi(g.Dpi()));
    EXPECT_LE(text_height, g.RowHeight() - 1) << "the text fits a row above its line";
    ReportFigure("data font cell height", text_height);
    ReportFigure("row height", g.RowHeight());
    ReportFigure("header height", g.HeaderHeight());
    ReportFigure("record selector", g.SelectorWidth());
    EXPECT_EQ(g.CellRect(1, 1).left, g.SelectorWidth());
    for (int k = 1; k <= 6; ++k)
      ReportFigure("column width " + std::to_string(k), g.ColumnWidth(k));
    for (int k = 1; k <= 3; ++k) {
      const RECT cell = g.CellRect(1, k);
      EXPECT_EQ(Width(cell), g.ColumnWidth(k)) << k;
      ReportFigure("cell width " + std::to_string(k), Width(cell));
      ReportFigure("cell left " + std::to_string(k), cell.left);
      ReportFigure("cell height " + std::to_string(k), cell.bottom - cell.top);
    }
  }
  {
    GridSetup automatic;
    automatic.configured_columns = false;
    GridHarness h(automatic);
    gui::TXBrowse& g = h.grid();
    HFONT grid_font = reinterpret_cast<HFONT>(SendMessageA(h.hwnd(), WM_GETFONT, 0, 0));
    if (!grid_font) grid_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = GetDC(h.hwnd());
    HGDIOBJ old = SelectObject(dc, grid_font);
    for (int k = 1; k <= static_cast<int>(g.aCols.size()); ++k) {
      const std::string text = g.aCols[k - 1]->bStrData();
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      EXPECT_LE(extent.cx, g.ColumnWidth(k) - 2 * MulDiv(3, dpi, 96)) << "column " << k;
      ReportFigure("automatic column width " + std::to_string(k), g.ColumnWidth(k));
    }
    SelectObject(dc, old);
    ReleaseDC(h.hwnd(), dc);
  }
  font->End();
}

dpi_test::Tolerance GridTolerance(const std::string& figure) {
  if (figure.starts_with("column width") || figure == "record selector" ||
      figure.starts_with("cell width"))
    return {1, 0};                                     // a width the program gives, scaled
  if (figure.starts_with("cell left")) return {2, 0};  // with one-pixel lines
  if (figure.starts_with("automatic")) return {2, 8};  // measured text
  return {2, 5};                                       // from a font's metrics
}

TEST(GridDpi, SizesScaleWithTheDpi) {
  const std::map<std::string, int> base =
      dpi_test::ExpectFiguresScale("GridDpi.SizesAtTheScreensDpi", GridTolerance);
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.at("column width 2"), 120) << "pixels at 96 DPI as given";
  EXPECT_EQ(base.at("record selector"), 14);
}

// Moved to a monitor of another DPI, the grid lays itself out again at that DPI: as a
// top-level window from the DPI the message brings, taking the suggested rectangle; as a
// child from its window's DPI once its parent has moved.
TEST(GridDpi, ADpiChangeLaysTheGridOutAgain) {
  gui::TFont* font = gui::TFont::New("Arial", 0, -14);
  {
    GridHarness h;
    gui::TXBrowse& g = h.grid();
    for (auto& c : g.aCols) c->oDataFont = font;
    g.Refresh();
    const int dpi = g.Dpi();
    const int row_height = g.RowHeight(), header_height = g.HeaderHeight();
    const int to = dpi * 2;
    RECT suggested{10, 20, 510, 320};
    SendMessageA(h.hwnd(), gui::kWmDpiChanged, MAKEWPARAM(to, to),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(g.Dpi(), to);
    EXPECT_EQ(g.SelectorWidth(), MulDiv(14, to, 96));
    EXPECT_EQ(g.ColumnWidth(2), MulDiv(120, to, 96));
    EXPECT_EQ(g.CellRect(1, 2).left, g.SelectorWidth() + g.ColumnWidth(1) + 1);
    EXPECT_NEAR(g.RowHeight(), 2 * row_height, 3);
    // The header's font is the dialog's, which the dialog manager sends anew: here only
    // the padding grows.
    EXPECT_GT(g.HeaderHeight(), header_height);
    RECT now;
    GetWindowRect(h.hwnd(), &now);
    MapWindowPoints(nullptr, h.parent(), reinterpret_cast<POINT*>(&now), 2);
    EXPECT_TRUE(EqualRect(&now, &suggested))
        << now.left << "," << now.top << " " << now.right << "," << now.bottom;

    SendMessageA(h.hwnd(), gui::kWmDpiChangedAfterParent, 0, 0);
    EXPECT_EQ(g.Dpi(), dpi) << "the window's own DPI again";
    EXPECT_EQ(g.RowHeight(), row_height);
    EXPECT_EQ(g.HeaderHeight(), header_height);
    EXPECT_EQ(g.ColumnWidth(2), MulDiv(120, dpi, 96));
  }
  font->End();
}

}  // namespace
