// Screenshots of the main dialog, saved as PNG files in the build tree for people to look
// at, and checked: the "ID-No." header text is red at the start and black after a click
// on "Customer", whose text is then red.
#include <windows.h>

#include <gtest/gtest.h>

#include "main_dialog_harness.h"
#include "png_file.h"
#include "tables/workarea.h"

namespace {

TEST(Screenshot, HeaderTextTurnsFromRedToBlackAfterAClickOnCustomer) {
  CreateDirectoryA(SCREENSHOT_DIR, nullptr);
  MainDialogHarness h;
  Capture opened, clicked;
  RECT id_header{}, customer_header{};
  h.script().Settle(5);
  h.script().Do([&] {
    UpdateWindow(h.dialog());
    opened = CaptureWindow(h.dialog());
    id_header = ClientRectInWindow(h.upper().hWnd(), h.upper().HeaderRect(1));
    customer_header = ClientRectInWindow(h.upper().hWnd(), h.upper().HeaderRect(2));
  });
  h.ClickHeader(h.upper(), 2);
  h.script().Settle(5);
  h.script().Do([&] {
    UpdateWindow(h.dialog());
    clicked = CaptureWindow(h.dialog());
  });
  h.ClickButton(10);
  h.Run();
  ASSERT_EQ(h.script().timed_out_at(), "");
  ASSERT_GT(opened.width, 0);
  EXPECT_TRUE(WritePng(SCREENSHOT_DIR "/main_dialog_opened.png", opened));
  EXPECT_TRUE(WritePng(SCREENSHOT_DIR "/main_dialog_customer_clicked.png", clicked));
  ASSERT_GT(id_header.right, id_header.left);
  const int red_before = opened.Count(id_header, &IsRed);
  const int red_after = clicked.Count(id_header, &IsRed);
  const int black_after = clicked.Count(id_header, &IsBlack);
  const int customer_red_before = opened.Count(customer_header, &IsRed);
  const int customer_red_after = clicked.Count(customer_header, &IsRed);
  std::printf("ID-No. header: %d red pixels opened, %d red and %d black after the click\n",
              red_before, red_after, black_after);
  EXPECT_GT(red_before, 10);
  EXPECT_EQ(red_after, 0);
  EXPECT_GT(black_after, 10);
  EXPECT_EQ(customer_red_before, 0);
  EXPECT_GT(customer_red_after, 10);
}

// During an export the column browser's table stands on other records than the grid's
// rows: rows above the current one with no record before it must still be painted (the
// background), never left black. Saved as a PNG for people to look at.
TEST(Screenshot, ColumnBrowserIsPaintedWholeDuringAnExport) {
  CreateDirectoryA(SCREENSHOT_DIR, nullptr);
  MainDialogHarness h;
  Capture during;
  std::vector<RECT> rows;
  h.during_export = [&] {
    tables::GoTop();  // the export walks the table from its first record
    gui::TXBrowse& grid = h.upper();
    InvalidateRect(grid.hWnd(), nullptr, FALSE);
    UpdateWindow(grid.hWnd());
    during = CaptureWindow(h.dialog());
    RECT client{};
    GetClientRect(grid.hWnd(), &client);
    for (int row = 1; row <= grid.RowCount(); ++row) {
      const RECT cells = grid.CellRect(row, 1);
      rows.push_back(ClientRectInWindow(
          grid.hWnd(), RECT{cells.left, cells.top, client.right, cells.bottom - 1}));
    }
  };
  for (int i = 0; i < 3; ++i) h.Key(h.upper(), VK_DOWN);  // the current row is row 4
  h.ClickButton(20);
  h.ClickButton(10);
  h.Run();
  ASSERT_EQ(h.script().timed_out_at(), "");
  ASSERT_GT(during.width, 0);
  EXPECT_TRUE(WritePng(SCREENSHOT_DIR "/column_browser_during_export.png", during));
  ASSERT_GE(rows.size(), 4u);
  auto pure_black = [](uint32_t rgb) { return rgb == 0; };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const RECT& r = rows[i];
    const int all = (r.right - r.left) * (r.bottom - r.top);
    EXPECT_LT(during.Count(r, pure_black) * 2, all) << "an unpainted black row";
  }
}

}  // namespace
