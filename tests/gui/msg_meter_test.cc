// The progress-meter dialog under Wine, driven from inside its own action: the one run
// on the first paint, the layout and font, the repaint rule with the messages it lets
// through, Cancel, and the inputs that must not close the dialog.
#include "gui/msg_meter.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control_text.h"
#include "dpi_child.h"
#include "gui/module.h"
#include "ui_script.h"

namespace {

// The title also finds the dialog through FindWindowA, so no other top-level window may carry it
// while a test runs.
constexpr char kTitle[] = "Total : 1234 EXCEL-Products will be created ...";
// The message ends with CR LF and a space, so the line holds a second, blank line; the fit test
// measures only the first line.
constexpr char kMessage[] = "C:\\samples\\PRODUCT\r\n ";
constexpr UINT kProbe = WM_APP + 40;  // posted by the tests to see messages let through

using Body = std::function<void(gui::TMeter&, gui::TMeterText&, gui::MemoryDialog&, bool&)>;

// cancelled is what MsgMeter returns, actions counts how often the action was entered, and gave_up
// tells that the watchdog ended the loop.
struct MeterRun {
  bool cancelled = false;
  int actions = 0;
  bool gave_up = false;
};

// A global because a timer callback gets no pointer to any context of its own.
bool g_gave_up = false;

// Kills its own timer first so that it fires only once, then ends whatever loop is running.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  g_gave_up = true;
  PostQuitMessage(0);  // the dialog's loop ends on a quit message
}

// Runs MsgMeter with a watchdog: should the action never start, a quit message ends the
// modal loop, so a broken dialog fails the test rather than hanging it.
MeterRun RunMeter(const Body& body, const std::string& message = kMessage,
                  const std::string& title = kTitle) {
  MeterRun run;
  g_gave_up = false;
  // A thread timer with no window: it is dispatched by whichever message loop runs on this thread,
  // including the dialog's modal loop, so it fires even if the action never starts.
  const UINT_PTR timer = SetTimer(nullptr, 0, 8000, &GiveUp);
  run.cancelled = gui::MsgMeter(
      [&](gui::TMeter& meter, gui::TMeterText& text, gui::MemoryDialog& dialog, bool& cancel) {
        ++run.actions;
        body(meter, text, dialog, cancel);
      },
      message, title);
  KillTimer(nullptr, timer);
  run.gave_up = g_gave_up;
  // Removes a WM_QUIT the watchdog left behind, so that it cannot end the message loop of the next
  // run.
  if (g_gave_up) {
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
  return run;
}

// Counts what reaches the dialog (probes) and the bar (paints) by subclassing both for
// its lifetime.
class Spy {
 public:
  // Only one Spy may exist at a time, since both static procedures reach their counters through
  // current_; the replaced procedures are kept for forwarding and for the destructor.
  Spy(HWND dialog, HWND bar) : dialog_(dialog), bar_(bar) {
    current_ = this;
    old_dialog_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogProc)));
    old_bar_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarProc)));
  }
  // Puts both original procedures back; the spy must therefore be destroyed while both windows
  // still exist, that is, inside the action.
  ~Spy() {
    SetWindowLongPtrA(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_dialog_));
    SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_bar_));
    current_ = nullptr;
  }
  Spy(const Spy&) = delete;
  Spy& operator=(const Spy&) = delete;

  // Each probe is counted when posted, so a test can tell, by comparing with probes_seen, whether
  // every pending message has been dispatched.
  void PostProbe() {
    PostMessageA(dialog_, kProbe, 0, 0);
    ++probes_posted;
  }

  int probes_posted = 0;
  int probes_seen = 0;
  int bar_paints = 0;

 private:
  // Counts, then forwards every message unchanged, so the dialog behaves as it would without the
  // spy.
  static LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kProbe) ++current_->probes_seen;
    return CallWindowProcA(current_->old_dialog_, hwnd, msg, wp, lp);
  }
  static LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) ++current_->bar_paints;
    return CallWindowProcA(current_->old_bar_, hwnd, msg, wp, lp);
  }

  static inline Spy* current_ = nullptr;
  HWND dialog_;
  HWND bar_;
  WNDPROC old_dialog_ = nullptr;
  WNDPROC old_bar_ = nullptr;
};

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// Converts the control's screen rectangle into its parent's client coordinates; the two points
// passed are the rectangle's corners.
RECT ClientRectOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(MsgMeter, TheActionRunsOnceOnTheFirstPaintAndItsReturnClosesTheDialog) {
  struct Seen {
    bool meter_is_bar = false, text_is_line = false, dialog_found = false;
    bool visible = false, painted = false, in_loop = false, running = false;
    bool cancel = true;
    long total = 0, position = -1;
  } seen;
  HWND dialog_window = nullptr;
  const MeterRun run = RunMeter(
      [&](gui::TMeter& meter, gui::TMeterText& text, gui::MemoryDialog& dialog, bool& cancel) {
        HWND d = dialog.hWnd();
        dialog_window = d;
        seen.meter_is_bar = meter.hWnd() && meter.hWnd() == GetDlgItem(d, gui::kMeterBarId);
        seen.text_is_line = text.hWnd() && text.hWnd() == GetDlgItem(d, gui::kMeterTextId);
        seen.dialog_found = d && FindWindowA(nullptr, kTitle) == d;
        seen.visible = IsWindowVisible(d);
        // GetUpdateRect returns zero when no region waits to be painted, so true means the first
        // paint had finished before the action began.
        seen.painted = !GetUpdateRect(d, nullptr, FALSE);
        seen.in_loop = gui::WindowLoopRunning();
        seen.running = dialog.running();
        seen.cancel = cancel;
        seen.total = meter.total();
        seen.position = meter.position();
        // Paints while the action runs must not start it again.
        InvalidateRect(d, nullptr, TRUE);
        UpdateWindow(d);
        // Ten steps reach the starting total of 10, which the action read just above.
        for (long i = 1; i <= 10; ++i) meter.Set(i);
      });
  EXPECT_FALSE(run.gave_up) << "the action never ran";
  EXPECT_EQ(run.actions, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_TRUE(seen.meter_is_bar);
  EXPECT_TRUE(seen.text_is_line);
  EXPECT_TRUE(seen.dialog_found);
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(seen.painted) << "the action starts once the dialog has been painted";
  EXPECT_TRUE(seen.in_loop);
  EXPECT_TRUE(seen.running);
  EXPECT_FALSE(seen.cancel);
  EXPECT_EQ(seen.total, 10);
  EXPECT_EQ(seen.position, 0);
  EXPECT_FALSE(IsWindow(dialog_window)) << "the dialog is gone when MsgMeter returns";
  EXPECT_EQ(FindWindowA(nullptr, kTitle), nullptr);
}

// Another process sees how far a run is through the bar's progress-bar queries.
TEST(MsgMeter, TheBarAnswersPositionAndRangeQueries) {
  struct Answer {
    LRESULT position, high, low;
  };
  std::vector<Answer> answers;
  const MeterRun run =
      RunMeter([&](gui::TMeter& meter, gui::TMeterText&, gui::MemoryDialog&, bool&) {
        // PBM_GETRANGE with FALSE answers the high limit, with TRUE the low one.
        const auto ask = [&] {
          HWND bar = meter.hWnd();
          answers.push_back({SendMessageA(bar, PBM_GETPOS, 0, 0),
                             SendMessageA(bar, PBM_GETRANGE, FALSE, 0),
                             SendMessageA(bar, PBM_GETRANGE, TRUE, 0)});
        };
        ask();
        // The range becomes 0 to 5000; the positions 1234 and 4999 must be read back unchanged,
        // and the low limit must stay 0 throughout.
        meter.SetTotal(5000);
        meter.Set(1234);
        ask();
        meter.Set(4999);
        ask();
      });
  EXPECT_FALSE(run.gave_up) << "the action never ran";
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].position, 0);
  EXPECT_EQ(answers[0].high, 10);
  EXPECT_EQ(answers[1].position, 1234);
  EXPECT_EQ(answers[1].high, 5000);
  EXPECT_EQ(answers[2].position, 4999);
  for (const Answer& a : answers) EXPECT_EQ(a.low, 0);
}

TEST(MsgMeter, TitleMessageFontAndControls) {
  struct Control {
    int id;
    std::string class_name;
    std::string text;
    RECT rect;  // client pixels
    bool tab_stop;
  };
  // In the order the child walk below finds the controls, top to bottom; only the Cancel button
  // takes the focus by Tab.
  const Control expected[] = {
      {gui::kMeterTextId, "Static", kMessage, {15, 4, 145, 14}, false},
      {gui::kMeterBarId, gui::kMeterBarClass, "", {5, 20, 155, 30}, false},
      {gui::kMeterCancelId, "Button", "&Cancel", {64, 38, 96, 49}, true},
  };
  std::string title, text_line, after_set_text;
  RECT client{}, window{};
  LOGFONTA font{};
  bool font_read = false, controls_share_font = true;
  std::vector<Control> found;
  LONG button_type = -1;
  const MeterRun run = RunMeter([&](gui::TMeter&, gui::TMeterText& text, gui::MemoryDialog& dialog,
                                    bool&) {
    HWND d = dialog.hWnd();
    title = WindowText(d);
    GetClientRect(d, &client);
    GetWindowRect(d, &window);
    // The texts' font, which every control shares.
    HFONT f =
        reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(d, gui::kMeterTextId), WM_GETFONT, 0, 0));
    // GetObjectA returns the number of bytes it wrote, so a full LOGFONTA means the handle is a
    // valid font.
    font_read = f && GetObjectA(f, sizeof font, &font) == sizeof font;
    // GW_CHILD then GW_HWNDNEXT visits the children in z-order, which is also their tab order; the
    // check below compares that order with expected.
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      const LONG style = static_cast<LONG>(GetWindowLongPtrA(c, GWL_STYLE));
      const int id = GetDlgCtrlID(c);
      found.push_back({id, ClassOf(c), WindowText(c), ClientRectOf(c), (style & WS_TABSTOP) != 0});
      // BS_TYPEMASK isolates the button kind, so a default push button would fail the check below.
      if (id == gui::kMeterCancelId) button_type = style & BS_TYPEMASK;
      const LRESULT control_font = SendMessageA(c, WM_GETFONT, 0, 0);
      // &= keeps the result false once any control answers another font than the message line's.
      controls_share_font &= control_font == reinterpret_cast<LRESULT>(f);
    }
    text_line = text.GetText();
    text.SetText("PRODUCT");
    after_set_text = WindowText(GetDlgItem(d, gui::kMeterTextId));
  });
  EXPECT_FALSE(run.gave_up);
  EXPECT_EQ(title, kTitle);
  EXPECT_EQ(client.right - client.left, 160);
  EXPECT_EQ(client.bottom - client.top, 56);
  RECT area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  // Centred on the work area to within one pixel, allowing for the rounding of the integer halving
  // of odd sizes.
  EXPECT_NEAR((window.left + window.right) / 2, (area.left + area.right) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, (area.top + area.bottom) / 2, 1);

  ASSERT_TRUE(font_read) << "the texts have a font of their own";
  // The face's bitmap sizes start at 13 pixels; where it has no outline that small,
  // its outline successor stands in.
  const std::string face = font.lfFaceName;
  EXPECT_TRUE(face == "Ms Sans Serif" || face == "Microsoft Sans Serif") << face;
  HDC screen = GetDC(nullptr);
  // A negative height asks for the character height rather than the cell height; it scales with
  // the screen DPI, for example MulDiv(8, 144, 96) gives 12 at 144 DPI, so -12 is expected there.
  const int expected_height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(font.lfHeight, expected_height) << "a character height of 8 pixels at 96 DPI";
  EXPECT_TRUE(controls_share_font);

  ASSERT_EQ(found.size(), std::size(expected)) << "top to bottom, in tab order";
  for (size_t i = 0; i < found.size(); ++i) {
    const Control& e = expected[i];
    const Control& f = found[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(f.id, e.id);
    EXPECT_EQ(lstrcmpiA(f.class_name.c_str(), e.class_name.c_str()), 0) << f.class_name;
    EXPECT_EQ(f.text, e.text);
    EXPECT_EQ(f.rect.left, e.rect.left);
    EXPECT_EQ(f.rect.top, e.rect.top);
    EXPECT_EQ(f.rect.right, e.rect.right);
    EXPECT_EQ(f.rect.bottom, e.rect.bottom);
    EXPECT_EQ(f.tab_stop, e.tab_stop);
  }
  EXPECT_EQ(button_type, BS_PUSHBUTTON) << "a plain push button, not the default one";
  EXPECT_EQ(text_line, kMessage);
  EXPECT_EQ(after_set_text, "PRODUCT");
}

// The texts fit their controls: the message line's first line and "&Cancel", measured in
// the font each control draws with, are no taller and no wider than the control.
TEST(MsgMeter, TheTextsFitTheirControls) {
  struct Measured {
    int id;
    std::string text;
    dpi_test::TextFit fit{};
  };
  // Started by the test below under another DPI: that DPI must be the screen's.
  if (const int asked = dpi_test::AskedDpi()) {
    ASSERT_EQ(dpi_test::ScreenDpi(), asked);
  }
  // The message's first line without its CR LF and space, and the button's text without the
  // ampersand, which marks the mnemonic and is not drawn.
  std::vector<Measured> measured = {{gui::kMeterTextId, "C:\\samples\\PRODUCT"},
                                    {gui::kMeterCancelId, "Cancel"}};
  const MeterRun run =
      RunMeter([&](gui::TMeter&, gui::TMeterText&, gui::MemoryDialog& dialog, bool&) {
        for (Measured& m : measured)
          m.fit = dpi_test::MeasureControlText(GetDlgItem(dialog.hWnd(), m.id), m.text);
      });
  EXPECT_FALSE(run.gave_up);
  for (const Measured& m : measured) {
    SCOPED_TRACE(m.text);
    EXPECT_GT(m.fit.extent.cx, 0);
    // The font's cell height and the drawn text both have to fit the control's client height, and
    // the text its width.
    EXPECT_LE(m.fit.cell_height, m.fit.client.bottom - m.fit.client.top);
    EXPECT_LE(m.fit.extent.cy, m.fit.client.bottom - m.fit.client.top);
    EXPECT_LE(m.fit.extent.cx, m.fit.client.right - m.fit.client.left);
  }
}

// The same at 144 and 192 DPI, each in a program of its own started under that DPI.
TEST(MsgMeter, TheTextsFitTheirControlsAt144And192Dpi) {
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    // RunAtDpi starts a child program running only the named test under that DPI; exit code 0
    // means every expectation there held.
    const dpi_test::DpiRun run = dpi_test::RunAtDpi(dpi, "MsgMeter.TheTextsFitTheirControls");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 0u) << "the texts do not fit at this DPI (see the child's output)";
  }
}

// Globals because the replacement procedure gets no context; both are set inside the action, where
// the text control exists.
WNDPROC g_static_proc = nullptr;
int g_set_texts = 0;

LRESULT CALLBACK CountSetText(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETTEXT) ++g_set_texts;
  return CallWindowProcA(g_static_proc, hwnd, msg, wp, lp);
}

// A run passes the same name for many records in a row: the window text is set only
// when it changes, and what the line shows is always the last text given.
TEST(MsgMeter, TheTextLineIsSetOnlyWhenItsTextChanges) {
  struct Case {
    const char* text;
    bool sets;
  };
  // The first case sets nothing, since kMessage is already the line's text; a change in letter
  // case alone counts as a change, and the empty text sets once and then not again.
  const Case cases[] = {{kMessage, false},
                        {"C:\\samples\\PRODUCT", true},
                        {"Meyer GmbH", true},
                        {"Meyer GmbH", false},
                        {"Meyer GmbH", false},
                        {"MEYER GmbH", true},
                        {"Meyer GmbH", true},
                        {"", true},
                        {"", false}};
  const MeterRun run =
      RunMeter([&](gui::TMeter&, gui::TMeterText& text, gui::MemoryDialog&, bool&) {
        g_set_texts = 0;
        // The line's procedure is replaced for the action's duration, to count the WM_SETTEXT
        // messages that reach it, and put back before the action returns.
        g_static_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            text.hWnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountSetText)));
        for (const Case& c : cases) {
          SCOPED_TRACE(c.text);
          const int sets = g_set_texts, updates = text.updates();
          text.SetText(c.text);
          // The control's WM_SETTEXT count and the meter text's own updates() counter must both
          // move by exactly one when the text changes, and not at all otherwise.
          EXPECT_EQ(g_set_texts - sets, c.sets ? 1 : 0);
          EXPECT_EQ(text.updates() - updates, c.sets ? 1 : 0);
          EXPECT_EQ(text.GetText(), c.text);
        }
        SetWindowLongPtrA(text.hWnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_static_proc));
      });
  EXPECT_FALSE(run.gave_up);
}

// One step of the repaint rule: the position given and whether the bar must repaint
// (and the pending messages go through).
struct Step {
  long position;
  bool repaint;
};

struct RepaintCase {
  const char* name;
  bool set_total;
  long total;
  std::vector<Step> steps;
};

TEST(MsgMeter, SetRepaintsAndLetsMessagesThroughOnlyWhenTheWholePercentageChanges) {
  // The expected repaints follow the whole part of position × 100 / total, held within 0 to 100:
  // at total 1000, position 19 gives 1 and 20 gives 2, so only 20 repaints; at total 2000000000,
  // position 19999999 still gives 0 and 20000000 gives 1; 2100000000 is held at 100, while
  // position() still reports 2100000000.
  const RepaintCase cases[] = {
      {"the starting total of 10: one unit is ten per cent",
       false,
       10,
       {{0, false}, {1, true}, {1, false}, {10, true}, {11, false}, {0, true}}},
      {"total 1000: the whole percentage changes every ten, either way",
       true,
       1000,
       {{9, false}, {10, true}, {19, false}, {20, true}, {11, true}, {10, false}, {9, true}}},
      {"beyond either end counts as that end",
       true,
       1000,
       {{1000, true}, {5000, false}, {-5, true}, {-100, false}, {9, false}, {10, true}}},
      {"a total below 100: every move", true, 50, {{1, true}, {2, true}, {1, true}}},
      {"no total: never", true, 0, {{5, false}, {-5, false}}},
      {"a large total",
       true,
       2000000000,
       {{19999999, false},
        {20000000, true},
        {1000000000, true},
        {1000000001, false},
        {2100000000, true}}},
  };
  for (const RepaintCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MeterRun run =
        RunMeter([&](gui::TMeter& meter, gui::TMeterText&, gui::MemoryDialog& dialog, bool&) {
          // The spy is made inside the action because only there do the dialog and the bar exist.
          Spy spy(dialog.hWnd(), meter.hWnd());
          if (c.set_total) meter.SetTotal(c.total);
          EXPECT_EQ(meter.total(), c.total);
          for (const Step& s : c.steps) {
            SCOPED_TRACE(s.position);
            const int repaints = meter.repaints();
            const int paints = spy.bar_paints;
            const int probes = spy.probes_seen;
            // A probe is posted before each step: a repainting step must dispatch it together with
            // any probes earlier steps left queued, a quiet step must leave it queued.
            spy.PostProbe();
            meter.Set(s.position);
            EXPECT_EQ(meter.position(), s.position);
            EXPECT_EQ(meter.repaints() - repaints, s.repaint ? 1 : 0);
            if (s.repaint) {
              EXPECT_GE(spy.bar_paints - paints, 1) << "the bar is painted again";
              EXPECT_EQ(spy.probes_seen, spy.probes_posted) << "every pending message handled";
            } else {
              EXPECT_EQ(spy.bar_paints, paints);
              EXPECT_EQ(spy.probes_seen, probes) << "no messages let through";
            }
          }
          meter.SetTotal(1);
          meter.Set(-1000000);  // lets the probes still queued through before the spy goes
        });
    EXPECT_FALSE(run.gave_up);
    EXPECT_EQ(run.actions, 1);
  }
}

// Inputs that press Cancel: the flag changes under the running action, which goes on
// to its end; the dialog stays until then, also when asked to close afterwards.
struct Input {
  const char* name;
  void (*post)(HWND dialog);
};

// Three routes to a press of Cancel: the button message, its Alt mnemonic, and the notification
// the dialog itself receives.
const Input kCancelInputs[] = {
    {"BM_CLICK on the button",
     [](HWND d) { PostMessageA(GetDlgItem(d, gui::kMeterCancelId), BM_CLICK, 0, 0); }},
    {"Alt+C", [](HWND d) { PostKey(GetDlgItem(d, gui::kMeterCancelId), 'C', true); }},
    {"the button's notification",
     [](HWND d) {
       PostMessageA(d, WM_COMMAND, MAKEWPARAM(gui::kMeterCancelId, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(d, gui::kMeterCancelId)));
     }},
};

// Routes that in a standard dialog close it or send IDCANCEL; here none of them may set the flag
// or end the dialog.
const Input kCloseInputs[] = {
    {"Esc on the button", [](HWND d) { PostKey(GetDlgItem(d, gui::kMeterCancelId), VK_ESCAPE); }},
    {"close box / WM_CLOSE", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }},
    {"system menu Close", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"Alt+F4", [](HWND d) { PostKey(GetDlgItem(d, gui::kMeterCancelId), VK_F4, true); }},
    {"cancel command", [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }},
};

TEST(MsgMeter, CancelSetsTheFlagButNeitherClosesTheDialogNorStopsTheAction) {
  for (const Input& input : kCancelInputs) {
    SCOPED_TRACE(input.name);
    bool before = true, after_first = false, running_throughout = true;
    int steps = 0;
    const MeterRun run = RunMeter(
        [&](gui::TMeter& meter, gui::TMeterText&, gui::MemoryDialog& dialog, bool& cancel) {
          // The flag reads false at the start: a run begins with it clear.
          before = cancel;
          input.post(dialog.hWnd());
          // Moving from 0 to 1 at total 10 is a change of whole percentage, so the posted input is
          // dispatched inside this Set and the flag read right after reflects it.
          meter.Set(1);
          after_first = cancel;
          // Close requests after the flag is set; each following Set crosses another tenth, so
          // they are dispatched during the loop, and the dialog must stay open through all of
          // them.
          PostMessageA(dialog.hWnd(), WM_CLOSE, 0, 0);
          PostKey(GetDlgItem(dialog.hWnd(), gui::kMeterCancelId), VK_ESCAPE);
          for (long i = 2; i <= 10; ++i) {
            meter.Set(i);
            running_throughout &= dialog.running() && IsWindow(dialog.hWnd());
            ++steps;
          }
        });
    EXPECT_FALSE(run.gave_up);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after_first) << "seen by reference at the next test of the flag";
    EXPECT_TRUE(running_throughout);
    EXPECT_EQ(steps, 9) << "the action runs on to its end";
    EXPECT_TRUE(run.cancelled);
  }
  // A run after a cancelled one starts afresh.
  const MeterRun next = RunMeter(
      [](gui::TMeter& meter, gui::TMeterText&, gui::MemoryDialog&, bool&) { meter.Set(5); });
  EXPECT_FALSE(next.gave_up);
  EXPECT_FALSE(next.cancelled);
}

TEST(MsgMeter, EscAndTheCloseBoxDoNothingWhileTheFlagIsFalse) {
  for (const Input& input : kCloseInputs) {
    SCOPED_TRACE(input.name);
    bool running_throughout = true, flag_stayed_false = true;
    int steps = 0;
    const MeterRun run = RunMeter(
        [&](gui::TMeter& meter, gui::TMeterText&, gui::MemoryDialog& dialog, bool& cancel) {
          input.post(dialog.hWnd());
          // Every step at total 10 changes the whole percentage, so the posted input is dispatched
          // by the first Set, and the remaining steps check that the dialog survived it.
          for (long i = 1; i <= 10; ++i) {
            meter.Set(i);
            running_throughout &= dialog.running() && IsWindow(dialog.hWnd());
            flag_stayed_false &= !cancel;
            ++steps;
          }
        });
    EXPECT_FALSE(run.gave_up);
    EXPECT_TRUE(running_throughout);
    EXPECT_TRUE(flag_stayed_false);
    EXPECT_EQ(steps, 10);
    EXPECT_FALSE(run.cancelled);
  }
}

// A quit message arriving while the action lets messages through is kept for the loop
// outside: neither swallowed nor ending the action early.
TEST(MsgMeter, AQuitMessageDuringTheActionIsKeptForTheOuterLoop) {
  bool went_on = false;
  const MeterRun run =
      RunMeter([&](gui::TMeter& meter, gui::TMeterText&, gui::MemoryDialog&, bool&) {
        // The quit message posted here is dispatched neither to the dialog nor by it: both Set
        // calls let messages through, yet the action goes on and WM_QUIT with code 7 is still
        // queued after MsgMeter returns.
        PostQuitMessage(7);
        meter.Set(5);
        meter.Set(10);
        went_on = true;
      });
  EXPECT_FALSE(run.gave_up);
  EXPECT_TRUE(went_on);
  EXPECT_FALSE(run.cancelled);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
