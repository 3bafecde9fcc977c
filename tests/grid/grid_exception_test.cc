// A grid whose cell text closure throws: the exception stops in the grid's guarded
// window procedure, which hands it to the error handler as "Morvex2" 4; the end of the
// program (a QuitTrap here) is thrown on once the message is done, outside Win32.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "grid_harness.h"
#include "gui/framework_error.h"
#include "gui/window.h"
#include "quit_trap.h"
#include "runtime/error.h"

namespace {

TEST(GridException, ThrowingCellTextReachesTheErrorHandler) {
  GridHarness h;
  h.Start(1, 1);
  bool fail = false;
  h.grid().aCols[1]->bStrData = [&]() -> std::string {
    if (fail) throw std::out_of_range("no such field");
    return "ok";
  };
  std::vector<xb::Error> seen;
  auto previous = xb::SetErrorHandler([&](xb::Error& e) {
    seen.push_back(e);
    return xb::Value::Logical(false);
  });
  QuitAndAlertCatcher catcher;
  fail = true;
  InvalidateRect(h.hwnd(), nullptr, FALSE);
  UpdateWindow(h.hwnd());  // the paint runs inside the window procedure
  int exit_code = -1;
  try {
    gui::RethrowPending();
    ADD_FAILURE() << "the program did not end";
  } catch (const QuitTrap& trap) {
    exit_code = trap.exit_code;
  }
  xb::SetErrorHandler(previous);
  EXPECT_EQ(exit_code, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].sub_system.text(), "Morvex2");
  EXPECT_EQ(seen[0].sub_code.number(), gui::kUnhandledException);
  EXPECT_EQ(seen[0].operation, "TXBrowse, WM_PAINT: no such field");
  EXPECT_FALSE(seen[0].can_retry);
  EXPECT_FALSE(seen[0].can_default);
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(h.hwnd(), &update, FALSE)) << "the failed paint is not asked again";
  fail = false;
}

}  // namespace
