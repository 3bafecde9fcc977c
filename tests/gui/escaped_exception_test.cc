// An exception that escapes a handler of a framework window never crosses the Win32
// frames: the guarded window procedure hands it to the error handler as the
// unrecoverable "Morvex2" 4, and the program ends through the recovery failure.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/framework_error.h"
#include "gui/memory_dialog.h"
#include "gui/window.h"
#include "quit_trap.h"
#include "runtime/error.h"
#include "ui_script.h"

namespace {

// Records what reaches the error handler and turns the end of the program into QuitTrap.
class HandlerWatch {
 public:
  // Installs a handler that keeps a copy of every error passed to it and answers logical false,
  // and keeps the handler it replaced so the destructor can put it back; watches therefore nest,
  // each undoing exactly its own installation.
  HandlerWatch() {
    previous_ = xb::SetErrorHandler([this](xb::Error& e) {
      seen.push_back(e);
      return xb::Value::Logical(false);
    });
  }
  ~HandlerWatch() { xb::SetErrorHandler(previous_); }
  std::vector<xb::Error> seen;
  QuitAndAlertCatcher catcher;

 private:
  xb::ErrorHandler previous_;
};

// Requires exactly one error and exactly one alert: a second error or alert would mean the
// exception was reported more than once or the program went on after it. Severity 2 with neither
// retry nor default offered marks the error as one nothing can recover from.
void ExpectUnhandled(const HandlerWatch& watch, const std::string& operation) {
  ASSERT_EQ(watch.seen.size(), 1u);
  const xb::Error& e = watch.seen[0];
  EXPECT_EQ(e.sub_system.text(), "Morvex2");
  EXPECT_EQ(e.sub_code.number(), gui::kUnhandledException);
  EXPECT_EQ(e.description.text(), "Unhandled exception");
  EXPECT_EQ(e.operation, operation);
  EXPECT_EQ(e.severity, 2);
  EXPECT_FALSE(e.can_retry);
  EXPECT_FALSE(e.can_default);
  ASSERT_EQ(watch.catcher.alerts.size(), 1u);
  EXPECT_EQ(watch.catcher.alerts[0], "Error|Unrecoverable error 9001: Error recovery failure");
}

TEST(EscapedException, FromAButtonActionReachesTheErrorHandler) {
  HandlerWatch watch;
  auto dlg = gui::TDialog::New("Throwing button", "TESTDLG");
  // The action throws from inside the dialog's WM_COMMAND handling, so the exception starts inside
  // a Win32 callback, the case the guarded window procedure exists for.
  gui::TButton::ReDefine(
      1, [] { throw std::runtime_error("the action failed"); }, dlg.get());
  UiScript script([&] { dlg->End(); });
  // The click is posted rather than sent, so the dialog's own loop dispatches it and the throw
  // happens below the window procedure, not below the script.
  script.Do([&] { PostMessageA(GetDlgItem(dlg->hWnd(), 1), BM_CLICK, 0, 0); });
  script.Start();
  int exit_code = -1;
  // Activate must not return normally: the end of the program reaches the test as QuitTrap, whose
  // exit code is expected to be 1.
  try {
    dlg->Activate();
    ADD_FAILURE() << "the dialog ended normally";
  } catch (const QuitTrap& trap) {
    exit_code = trap.exit_code;
  }
  EXPECT_EQ(exit_code, 1);
  ExpectUnhandled(watch, "TDialog, WM_COMMAND: the action failed");
}

TEST(EscapedException, EveryKindOfExceptionIsNamed) {
  // Each case pairs a thrower with the operation text expected for it: a standard exception
  // contributes its what() text, anything else a fixed phrase.
  const struct {
    const char* name;
    void (*thrower)();
    const char* operation;
  } cases[] = {
      {"standard exception", [] { throw std::logic_error("bad state"); },
       "MemoryDialog, WM_PAINT: bad state"},
      {"anything else", [] { throw 42; },
       "MemoryDialog, WM_PAINT: an exception that is not a standard exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh watch for each case, so each sees its own single error and alert; it goes out of
    // scope at the end of the iteration and restores the handler.
    HandlerWatch watch;
    gui::MemoryDialogSpec spec;
    spec.title = "Throwing paint";
    spec.client_width = 100;
    spec.client_height = 50;
    gui::MemoryDialog dlg(spec);
    int paints = 0;
    dlg.on_paint = [&](HWND, HDC) {
      ++paints;
      c.thrower();
    };
    UiScript script([&] { dlg.End(0); });
    script.Settle(3);
    script.Start();
    int exit_code = -1;
    try {
      dlg.Run(nullptr);
      ADD_FAILURE() << "the dialog ended normally";
    } catch (const QuitTrap& trap) {
      exit_code = trap.exit_code;
    }
    EXPECT_EQ(exit_code, 1);
    // The paint handler runs only once: after its exception the dialog is not asked to paint again
    // before the program ends.
    EXPECT_EQ(paints, 1) << "a failed paint is not asked for again";
    ExpectUnhandled(watch, c.operation);
  }
}

}  // namespace
