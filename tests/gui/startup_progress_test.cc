// The start-up progress window: hidden before its delay, then shown with the text and
// the figure of the last update, and gone with its owner.
#include "gui/startup_progress.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

HWND ChildOfClass(HWND parent, const char* class_name) {
  return FindWindowExA(parent, nullptr, class_name, nullptr);
}

TEST(StartupProgress, ShowsTheLastUpdateOnceItsDelayHasPassed) {
  HWND shown = nullptr;
  {
    gui::StartupProgress progress(0);
    progress.Update("PRODUCT.DBF: index tag EXCEL1", 40);
    progress.Update("PRODUCT.DBF: index tag EXCEL2", 250);  // clamped
    shown = progress.hwnd();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(FindWindowA(gui::StartupProgress::kClassName, nullptr), shown);
    char text[128] = {0};
    GetWindowTextA(ChildOfClass(shown, "Static"), text, sizeof text);
    EXPECT_STREQ(text, "PRODUCT.DBF: index tag EXCEL2");
    EXPECT_EQ(SendMessageA(ChildOfClass(shown, PROGRESS_CLASSA), PBM_GETPOS, 0, 0), 100);
  }
  EXPECT_FALSE(IsWindow(shown));
}

TEST(StartupProgress, AQuickStartShowsNothing) {
  gui::StartupProgress progress(1000000);
  progress.Update("PRODUCT.DBF: index tag EXCEL1", 10);
  EXPECT_EQ(progress.hwnd(), nullptr);
  EXPECT_EQ(FindWindowA(gui::StartupProgress::kClassName, nullptr), nullptr);
}

}  // namespace
