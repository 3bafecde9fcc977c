// The main dialog at 96, 144 and 192 DPI: the dialog, its controls and both grids scale by
// DPI / 96 and no control covers another. Each DPI runs in a program of its own. Also the
// program's declaration that it scales itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dpi_child.h"
#include "dpi_scaling.h"
#include "main_dialog_harness.h"

namespace {

struct Placed {
  std::string name;
  RECT rect;
};

// Measured at the DPI this program runs at and reported to the test below; on its own it
// checks what holds at any DPI.
TEST(MainDialogDpi, SizesAtTheScreensDpi) {
  const int dpi = dpi_test::ScreenDpi();
  if (const int asked = dpi_test::AskedDpi()) {
    ASSERT_EQ(dpi, asked);
  }
  using dpi_test::ReportFigure;
  MainDialogHarness h;
  RECT client{};
  std::vector<Placed> placed;
  int upper_cell = 0, lower_cell = 0;
  std::vector<int> lower_texts;  // the widest text of each normal browser column
  h.script().Do([&] {
    HWND d = h.dialog();
    GetClientRect(d, &client);
    int n = 0;
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r;
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
      placed.push_back({"control " + std::to_string(++n), r});
    }
    gui::TXBrowse& upper = h.upper();
    upper_cell = dpi_test::CellHeight(upper.hWnd(), h.font->ForDpi(upper.Dpi()));
    lower_cell = dpi_test::CellHeight(h.lower().hWnd(), reinterpret_cast<HFONT>(SendMessageA(
                                                            h.lower().hWnd(), WM_GETFONT, 0, 0)));
  });
  h.ClickButton(10);
  h.Run();
  ASSERT_EQ(h.script().timed_out_at(), "");
  ASSERT_EQ(placed.size(), 13u);

  ReportFigure("client width", client.right);
  ReportFigure("client height", client.bottom);
  for (const Placed& p : placed) {
    ReportFigure(p.name + " left", p.rect.left);
    ReportFigure(p.name + " top", p.rect.top);
    ReportFigure(p.name + " width", p.rect.right - p.rect.left);
    ReportFigure(p.name + " height", p.rect.bottom - p.rect.top);
  }
  // No control covers another, and each lies inside the dialog.
  for (size_t i = 0; i < placed.size(); ++i) {
    RECT inside;
    EXPECT_TRUE(IntersectRect(&inside, &placed[i].rect, &client) &&
                EqualRect(&inside, &placed[i].rect))
        << placed[i].name;
    for (size_t j = i + 1; j < placed.size(); ++j) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &placed[i].rect, &placed[j].rect))
          << placed[i].name << " and " << placed[j].name;
    }
  }

  // The grids: fonts, rows, headers, widths and the record selector.
  const struct {
    const char* name;
    gui::TXBrowse& grid;
    int cell;
  } grids[] = {{"column browser", h.upper(), upper_cell},
               {"normal browser", h.lower(), lower_cell}};
  for (const auto& g : grids) {
    const std::string name = g.name;
    EXPECT_EQ(g.grid.Dpi(), dpi) << name;
    EXPECT_LE(g.cell, g.grid.RowHeight() - 1) << name << ": the text fits a row";
    ReportFigure(name + " text height", g.cell);
    ReportFigure(name + " row height", g.grid.RowHeight());
    ReportFigure(name + " header height", g.grid.HeaderHeight());
    ReportFigure(name + " record selector", g.grid.SelectorWidth());
  }
  for (int k = 1; k <= static_cast<int>(h.upper().aCols.size()); ++k)
    ReportFigure("column browser column width " + std::to_string(k), h.upper().ColumnWidth(k));
  // The normal browser's columns are as wide as their texts in the dialog's font, whose
  // face differs away from 96 DPI: they hold their header and the first row's text.
  for (size_t k = 1; k <= lower_texts.size(); ++k) {
    EXPECT_LE(lower_texts[k - 1],
              h.lower().ColumnWidth(static_cast<int>(k)) - 2 * MulDiv(3, dpi, 96))
        << "normal browser column " << k;
  }
  LOGFONTA data{};
  GetObjectA(h.font->ForDpi(dpi), sizeof data, &data);
  EXPECT_EQ(data.lfHeight, MulDiv(-14, dpi, 96)) << "the column browser's Arial";
}

dpi_test::Tolerance MainDialogTolerance(const std::string& figure) {
  if (figure.find("column browser column width") != std::string::npos ||
      figure.find("record selector") != std::string::npos)
    return {1, 0};  // pixel widths the program gives, scaled
  // The rest follows the fonts' metrics: the template font gives the dialog units and the
  // fonts the row heights. At 96 DPI the template's face is a bitmap face whose cell is
  // taller for its size than that of the outline face used elsewhere.
  return {2, 10};
}

TEST(MainDialogDpi, SizesScaleWithTheDpi) {
  const std::map<std::string, int> base =
      dpi_test::ExpectFiguresScale("MainDialogDpi.SizesAtTheScreensDpi", MainDialogTolerance);
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.at("column browser column width 1"), 50) << "as the program gives it";
}

// The program declares that it scales itself: per monitor (version 2) where the system
// knows it, else to the system's DPI.
TEST(MainDialogDpi, TheManifestDeclaresPerMonitorAwareness) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr) << "the program's manifest";
  HGLOBAL loaded = LoadResource(nullptr, found);
  const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(nullptr, found));
  auto element = [&](const std::string& tag) {
    const size_t open = manifest.find("<" + tag + " ");
    if (open == std::string::npos) return std::string();
    const size_t start = manifest.find('>', open) + 1;
    return manifest.substr(start, manifest.find("</" + tag + ">", start) - start);
  };
  EXPECT_EQ(element("dpiAwareness"), "PerMonitorV2, System");
  EXPECT_EQ(element("dpiAware"), "true");
  EXPECT_NE(manifest.find("http://schemas.microsoft.com/SMI/2016/WindowsSettings"),
            std::string::npos);
}

}  // namespace
