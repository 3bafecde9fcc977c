// The error dialog answers real mouse clicks, also when the error was raised while a
// grid held the mouse capture (a click on its scroll bar), and an error raised by a
// grid's paint is reported once: while the dialog is open the grid paints without
// reading the failing field. Input goes through the system queue (SendInput), as a
// user's does.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "errors/win/error_dialog.h"
#include "grid_harness.h"
#include "runtime/error.h"
#include "ui_script.h"

namespace {

void RealClickAt(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

POINT CentreOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The script's give-up: the dialog is closed, and a button release ends a scroll bar's
// tracking that a lost click left waiting, so that a failing test ends.
void GiveUp() {
  if (HWND d = FindWindowA(nullptr, "Error-Message")) PostMessageA(d, WM_CLOSE, 0, 0);
  INPUT up = {};
  up.type = INPUT_MOUSE;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &up, sizeof(INPUT));
}

HWND OpenErrorDialog() {
  HWND dialog = FindWindowA(nullptr, "Error-Message");
  return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// A grid whose second column fails to read once when armed: the read raises a read error
// that may be retried or defaulted; a retry reads again, and then succeeds.
struct FailingGrid {
  GridHarness h;
  bool armed = false;
  int raised = 0;
  std::optional<xb::Resolution> resolution;

  FailingGrid() {
    h.grid().aCols[1]->bStrData = [this]() -> std::string {
      while (armed) {
        ++raised;
        xb::Error e = xb::Error::Generic(xb::kErrRead, "DBFCDX", 1010);
        e.can_retry = e.can_default = true;
        const xb::Answer a = xb::Raise(e);
        resolution = a.resolution;
        armed = false;  // the field fails once: a retried read succeeds
        if (a.resolution != xb::Resolution::kRetry) return "";
      }
      return "text";
    };
  }
};

// The error handler: the real error dialog; an error raised while it is open is only
// counted (the program would end through its fallback there).
class DialogHandler {
 public:
  DialogHandler() {
    previous_ = xb::SetErrorHandler([this](xb::Error& e) {
      if (open_) {
        ++while_open;
        return xb::Value::Logical(false);
      }
      open_ = true;
      errors::DialogRequest r;
      r.description_line = "   Error description : DBFCDX/1010  Read error\r\n";
      r.stack_lines = {"   Called from : test"};
      r.log = {"ERROR_1.log", "C:\\nowhere\\ERROR_1.log", false};
      r.can_retry = e.can_retry;
      r.can_default = e.can_default;
      r.button_count = 3;
      const std::optional<bool> answer = errors::ShowErrorDialog(r);
      open_ = false;
      ++answers;
      quit = !answer.has_value();
      return xb::Value::Logical(answer.value_or(false));
    });
  }
  ~DialogHandler() { xb::SetErrorHandler(previous_); }
  int while_open = 0;
  int answers = 0;
  bool quit = false;

 private:
  bool open_ = false;
  xb::ErrorHandler previous_;
};

// Dispatches messages until done() or the script has given up.
void PumpUntil(const std::function<bool()>& done, const UiScript& script) {
  MSG msg;
  while (!done() && script.timed_out_at().empty()) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
}

const struct ButtonCase {
  const char* name;
  int id;
  std::optional<xb::Resolution> resolution;  // how the raise ended; none: quit
} kButtons[] = {
    {"Retry", errors::kIdRetry, xb::Resolution::kRetry},
    {"Default", errors::kIdDefault, xb::Resolution::kDefault},
    {"Quit", errors::kIdQuit, xb::Resolution::kDefault},
};

TEST(ErrorDialogInput, AClickOnEachButtonAnswersAnErrorRaisedByAPaint) {
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(c.name);
    FailingGrid g;
    g.h.Start(1, 1);
    UpdateWindow(g.h.hwnd());
    DialogHandler handler;
    UiScript script(GiveUp);
    script.Then([] { return OpenErrorDialog() != nullptr; }, "the error dialog");
    // The dialog's loop repaints the grid, as uncovering it would.
    script.Do([&] {
      InvalidateRect(g.h.hwnd(), nullptr, FALSE);
      UpdateWindow(g.h.hwnd());
    });
    script.Do([&] { RealClickAt(CentreOf(GetDlgItem(OpenErrorDialog(), c.id))); }, "click");
    script.Then([] { return OpenErrorDialog() == nullptr; }, "the dialog closed");
    script.Start();
    g.armed = true;
    InvalidateRect(g.h.hwnd(), nullptr, FALSE);
    UpdateWindow(g.h.hwnd());  // the paint raises and waits for the answer
    PumpUntil([&] { return script.finished(); }, script);
    EXPECT_EQ(script.timed_out_at(), "");
    EXPECT_EQ(handler.answers, 1);
    EXPECT_EQ(handler.while_open, 0) << "the repaint read the failing field again";
    EXPECT_EQ(g.raised, 1);
    EXPECT_EQ(handler.quit, c.id == errors::kIdQuit);
    EXPECT_EQ(g.resolution, c.resolution);
  }
}

TEST(ErrorDialogInput, AClickOnEachButtonAnswersAnErrorRaisedFromAScrollBarClick) {
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(c.name);
    FailingGrid g;
    g.h.Start(1, 5);  // on the bottom row: a line down scrolls a new row in
    UpdateWindow(g.h.hwnd());
    DialogHandler handler;
    UiScript script(GiveUp);
    script.Then([] { return OpenErrorDialog() != nullptr; }, "the error dialog");
    script.Do([&] { RealClickAt(CentreOf(GetDlgItem(OpenErrorDialog(), c.id))); }, "click");
    script.Then([] { return OpenErrorDialog() == nullptr; }, "the dialog closed");
    script.Start();
    g.armed = true;
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(g.h.hwnd(), OBJID_VSCROLL, &bar));
    const int arrow = bar.dxyLineButton > 0 ? bar.dxyLineButton : GetSystemMetrics(SM_CYVSCROLL);
    RealClickAt(POINT{(bar.rcScrollBar.left + bar.rcScrollBar.right) / 2,
                      bar.rcScrollBar.bottom - arrow / 2});
    PumpUntil([&] { return script.finished(); }, script);
    EXPECT_EQ(script.timed_out_at(), "");
    EXPECT_EQ(handler.answers, 1);
    EXPECT_EQ(handler.while_open, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(handler.quit, c.id == errors::kIdQuit);
    EXPECT_EQ(g.resolution, c.resolution);
  }
}

}  // namespace
