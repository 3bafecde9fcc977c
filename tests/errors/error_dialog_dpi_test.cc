// The error dialog at 96, 144 and 192 DPI: its size, description, list and buttons scale
// by DPI / 96 and their texts fit. Each DPI runs in a program of its own.
#include <gtest/gtest.h>

#include <string>

#include "control_text.h"
#include "dialog_driver.h"
#include "dpi_child.h"
#include "dpi_scaling.h"
#include "errors/win/error_dialog.h"
#include "gui/dpi.h"

namespace {

using dpi_test::MeasureControlText;
using dpi_test::TextFit;

// Measured at the DPI this program runs at and reported to the test below; on its own it
// checks that the texts fit at whatever DPI the session has.
TEST(ErrorDialogDpi, SizesAtTheScreensDpi) {
  const int dpi = dpi_test::ScreenDpi();
  if (const int asked = dpi_test::AskedDpi()) {
    ASSERT_EQ(dpi, asked);
  }
  errors::DialogRequest request;
  request.description_line =
      "   Error description : (DOS Error 2) DBFCDX/1001  Open error: C:\\DATA\\PRODUCT.DBF\r\n";
  request.stack_lines = {"   Called from : main.cc => OPEN_TABLES(42)"};
  request.log = {"ERROR_4.log", "C:\\prog dir\\ERROR_4.log", true};
  request.nt_family = true;
  request.can_retry = request.can_default = true;
  request.button_count = 3;
  struct Button {
    int id;
    const char* name;
    std::string caption;
  };
  const Button buttons[] = {{errors::kIdQuit, "quit", "&Quit"},
                            {errors::kIdRetry, "retry", "&Retry"},
                            {errors::kIdDefault, "default", "&Default"},
                            {errors::kIdOpenFile, "open file", "ERROR_4.log - Open file"}};
  errors_test::DialogState state;
  int description_lines = 0;
  TextFit description;
  std::vector<TextFit> fits;
  errors_test::RunDialog(
      request,
      [&](HWND d, int) {
        HWND box = GetDlgItem(d, errors::kIdDescription);
        description = MeasureControlText(box, "");
        description_lines = static_cast<int>(SendMessageA(box, EM_GETLINECOUNT, 0, 0));
        for (const Button& b : buttons)
          fits.push_back(MeasureControlText(GetDlgItem(d, b.id), b.caption));
        PostMessageA(GetDlgItem(d, errors::kIdQuit), BM_CLICK, 0, 0);
        return true;
      },
      &state);
  ASSERT_EQ(fits.size(), std::size(buttons));

  using dpi_test::ReportFigure;
  ReportFigure("client width", state.client.right);
  ReportFigure("client height", state.client.bottom);
  const struct {
    int id;
    const char* name;
  } controls[] = {{errors::kIdDescription, "description"},
                  {errors::kIdStackList, "stack list"},
                  {errors::kIdQuit, "quit"},
                  {errors::kIdRetry, "retry"},
                  {errors::kIdDefault, "default"},
                  {errors::kIdOpenFile, "open file"}};
  for (const auto& c : controls) {
    const errors_test::ControlState* found = errors_test::FindControl(state, c.id);
    ASSERT_NE(found, nullptr) << c.name;
    const std::string name = c.name;
    ReportFigure(name + " left", found->rect.left);
    ReportFigure(name + " top", found->rect.top);
    ReportFigure(name + " right", found->rect.right);
    ReportFigure(name + " bottom", found->rect.bottom);
  }

  // The description shows whole, without scrolling; each caption fits its button.
  EXPECT_GE(description_lines, 1);
  EXPECT_LE(description_lines * description.cell_height, description.client.bottom)
      << description_lines << " lines";
  for (size_t i = 0; i < std::size(buttons); ++i) {
    SCOPED_TRACE(buttons[i].name);
    EXPECT_LE(fits[i].cell_height, fits[i].client.bottom);
    EXPECT_LE(fits[i].extent.cx, fits[i].client.right);
  }
}

TEST(ErrorDialogDpi, SizesScaleWithTheDpi) {
  // Every size is a pixel size of the layout, scaled: only rounding may differ.
  const std::map<std::string, int> base =
      dpi_test::ExpectFiguresScale("ErrorDialogDpi.SizesAtTheScreensDpi", [](const std::string&) {
        return dpi_test::Tolerance{1, 0};
      });
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.at("client width"), 400) << "pixels at 96 DPI as described";
  EXPECT_EQ(base.at("quit left"), 150);
}

// Moved to a monitor of another DPI, the dialog takes the size the system suggests and
// places its controls again at the new DPI.
TEST(ErrorDialogDpi, ADpiChangePlacesTheControlsAgain) {
  errors::DialogRequest request;
  request.description_line = "   Error description : (DOS Error 2) DBFCDX/1001  Open error\r\n";
  request.log = {"ERROR_1.log", "C:\\ERROR_1.log", true};
  request.nt_family = true;
  request.button_count = 1;
  int to = 0;
  RECT suggested{5, 6, 905, 956}, window{}, description{}, quit{};
  auto place = [](HWND d, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(d, id), &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  errors_test::RunDialog(request, [&](HWND d, int) {
    to = 2 * gui::WindowDpi(d);
    SendMessageA(d, gui::kWmDpiChanged, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    GetWindowRect(d, &window);
    description = place(d, errors::kIdDescription);
    quit = place(d, errors::kIdQuit);
    PostMessageA(GetDlgItem(d, errors::kIdQuit), BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_TRUE(EqualRect(&window, &suggested));
  // Layout units of two pixels at 96 DPI: description 4..193 x 3..23, Quit 75..125 x 164..175.
  auto at = [&](int pixels) { return MulDiv(pixels, to, 96); };
  const RECT want_description{at(8), at(6), at(388), at(48)};
  const RECT want_quit{at(150), at(328), at(252), at(352)};
  EXPECT_TRUE(EqualRect(&description, &want_description))
      << description.left << "," << description.top << " " << description.right << ","
      << description.bottom;
  EXPECT_TRUE(EqualRect(&quit, &want_quit))
      << quit.left << "," << quit.top << " " << quit.right << "," << quit.bottom;
}

}  // namespace
