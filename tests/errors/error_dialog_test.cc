// The error dialog under Wine: layout in pixels, keys, buttons and the open-file button.
#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "errors/win/error_dialog.h"

namespace {

using errors_test::ControlState;
using errors_test::DialogState;
using errors_test::FindControl;
using errors_test::PostKey;
using errors_test::RunDialog;

// Builds a request whose two stack lines and written log stand in for a raised error; button_count
// is Quit plus one for each of retry and default (a bool adds 0 or 1), so Request(true, true) asks
// for 3 buttons and Request(false, false) for 1. The description ends in CR LF and holds an
// ampersand, which later tests check is shown as itself.
errors::DialogRequest Request(bool retry, bool def, bool nt = true) {
  errors::DialogRequest r;
  r.description_line = "   Error description : (DOS Error 2) DBFCDX/1001  Open error: A&B.DBF\r\n";
  r.stack_lines = {"   Called from : main.cc => OPEN_TABLES(42)",
                   "   Called from : main.cc => MAIN(20)"};
  // The fields are the short name, the full path and whether the log was written; the path has a
  // space, so the notepad command built from it must quote it.
  r.log = {"ERROR_4.log", "C:\\prog dir\\ERROR_4.log", true};
  r.nt_family = nt;
  r.can_retry = retry;
  r.can_default = def;
  r.button_count = 1 + retry + def;
  return r;
}

// Posts rather than sends, so the click is handled by the dialog's own loop after the callback
// returns; a callback that returns false is called again with the next round number, as the
// round-counting tests below rely on.
bool Click(HWND dialog, int id) {
  PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  return true;
}

// Pixels of a layout rectangle (top, left, bottom, right inclusive, two pixels a unit).
RECT Px(int top, int left, int bottom, int right) {
  return {left * 2, top * 2, (right + 1) * 2, (bottom + 1) * 2};
}

// ASSERT_NE in a void helper returns only from the helper, so a missing control fails once and the
// caller goes on with its next check.
void ExpectRect(const DialogState& s, int id, RECT expected) {
  const ControlState* c = FindControl(s, id);
  ASSERT_NE(c, nullptr) << id;
  EXPECT_EQ(c->rect.left, expected.left) << id;
  EXPECT_EQ(c->rect.top, expected.top) << id;
  EXPECT_EQ(c->rect.right, expected.right) << id;
  EXPECT_EQ(c->rect.bottom, expected.bottom) << id;
}

// Each row is one button set; columns are layout units, so Quit at 75 spans Px(top, 75, top + 11,
// 125), i.e. 150 to 252 pixels. With all three buttons Retry moves to 13 and Default sits at 135;
// default_id 0 means no control is the default.
TEST(ErrorDialog, LayoutForEachButtonCount) {
  const struct {
    bool retry, def, nt;
    int quit_left, retry_left, default_left;  // 0: absent
    int default_id;
  } cases[] = {
      {false, false, true, 75, 0, 0, errors::kIdQuit},
      {true, false, true, 75, 135, 0, 0},
      {false, true, true, 75, 0, 135, 0},
      {true, true, true, 75, 13, 135, errors::kIdQuit},
      {true, true, false, 75, 13, 135, errors::kIdQuit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "retry " << c.retry << " default " << c.def << " nt " << c.nt);
    DialogState s;
    const auto answer = RunDialog(
        Request(c.retry, c.def, c.nt), [](HWND d, int) { return Click(d, errors::kIdQuit); }, &s);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(s.title, "Error-Message");
    EXPECT_EQ(s.client.right, 400);
    // An NT-family system gets a dialog 50 pixels taller, and the list and button row move down
    // with it: buttons start at unit 164 (328 px) instead of 140 (280 px).
    EXPECT_EQ(s.client.bottom, c.nt ? 410 : 360);
    EXPECT_TRUE(s.centred);
    const int top = c.nt ? 164 : 140;
    ExpectRect(s, errors::kIdDescription, Px(3, 4, 23, 193));
    ExpectRect(s, errors::kIdStackLabel, Px(25, 6, 39, 79));
    ExpectRect(s, errors::kIdStackList, Px(38, 4, c.nt ? 160 : 142, 193));
    ExpectRect(s, errors::kIdQuit, Px(top, c.quit_left, top + 11, c.quit_left + 50));
    if (c.retry) {
      ExpectRect(s, errors::kIdRetry, Px(top, c.retry_left, top + 11, c.retry_left + 50));
    } else {
      EXPECT_EQ(FindControl(s, errors::kIdRetry), nullptr);
    }
    if (c.def) {
      ExpectRect(s, errors::kIdDefault, Px(top, c.default_left, top + 11, c.default_left + 50));
    } else {
      EXPECT_EQ(FindControl(s, errors::kIdDefault), nullptr);
    }
    ExpectRect(s, errors::kIdOpenFile, Px(24, 70, 34, 150));
    // Without a default button the dialog manager reports IDOK, which no control has.
    const int default_id = FindControl(s, s.default_id) ? s.default_id : 0;
    EXPECT_EQ(default_id, c.default_id);
    const ControlState* quit = FindControl(s, errors::kIdQuit);
    ASSERT_NE(quit, nullptr);
    // The low four bits of a button style are its type, so Quit carries BS_DEFPUSHBUTTON exactly
    // when the row expects Quit to be the default.
    EXPECT_EQ((quit->style & 0x0F) == BS_DEFPUSHBUTTON, c.default_id == errors::kIdQuit);
    // Tab order: description, label, list, buttons, open-file button, three notices.
    std::vector<int> ids;
    // Controls are recorded in creation order, which is the tab order checked below.
    for (const ControlState& x : s.controls) ids.push_back(x.id);
    std::vector<int> expected = {errors::kIdDescription, errors::kIdStackLabel,
                                 errors::kIdStackList, errors::kIdQuit};
    if (c.retry) expected.push_back(errors::kIdRetry);
    if (c.def) expected.push_back(errors::kIdDefault);
    // The casts give the braced list one element type, since kIdNotice + 1 and + 2 are already
    // plain ints.
    for (int id : {int(errors::kIdOpenFile), int(errors::kIdNotice), errors::kIdNotice + 1,
                   errors::kIdNotice + 2})
      expected.push_back(id);
    EXPECT_EQ(ids, expected);
    // Focus starts on the stack list, not on a button, whatever the button set.
    EXPECT_EQ(s.focus_id, errors::kIdStackList);
  }
}

// With exclusive right and bottom edges, rectangles that only touch do not count as overlapping.
bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b) != FALSE;
}

// The whole description can be read: no control covers it, a long one wraps inside it
// and scrolls when its lines do not fit; a short one needs no scroll bar.
TEST(ErrorDialog, TheWholeDescriptionIsReadable) {
  // The 120 x's make each path wider than the box, so the second description must wrap onto more
  // lines than the box shows.
  const std::string long_path =
      "C:\\Programme\\Beispiele\\" + std::string(120, 'x') + "\\Auswertung\\Matrix.xls";
  const struct {
    std::string description;
    bool scrolls;
  } cases[] = {
      {"   Error description : (DOS Error 2) DBFCDX/1001  Open error: A&B.DBF\r\n", false},
      {"   Error description : Error EXCEL/1001  SAVEAS: The workbook could not be saved as \"" +
           long_path + "\". \"" + long_path + "\" is in use by another program (32)\r\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    errors::DialogRequest r = Request(true, true);
    r.description_line = c.description;
    DialogState s;
    int lines = 0, line_height = 0, box_height = 0;
    bool scroll_bar = false;
    int first_visible = 0;
    RunDialog(
        r,
        [&](HWND d, int) {
          HWND box = GetDlgItem(d, errors::kIdDescription);
          // In a multiline edit the line count includes wrapped lines, not only those split by CR
          // LF.
          lines = static_cast<int>(SendMessageA(box, EM_GETLINECOUNT, 0, 0));
          HDC dc = GetDC(box);
          // The box's own font is selected so the measured line height is the one the box draws
          // with; the old object is put back before the DC is released.
          HGDIOBJ old =
              SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
          TEXTMETRICA m{};
          GetTextMetricsA(dc, &m);
          SelectObject(dc, old);
          ReleaseDC(box, dc);
          line_height = m.tmHeight;
          RECT client;
          GetClientRect(box, &client);
          box_height = client.bottom - client.top;
          SCROLLBARINFO bar{};
          bar.cbSize = sizeof bar;
          GetScrollBarInfo(box, OBJID_VSCROLL, &bar);
          // rgstate[0] describes the scroll bar as a whole; a clear invisible flag means it is
          // shown.
          scroll_bar = !(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
          // Scrolled to the end, the last line is in view.
          SendMessageA(box, EM_LINESCROLL, 0, lines);
          first_visible = static_cast<int>(SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0));
          return Click(d, errors::kIdQuit);
        },
        &s);
    const ControlState* description = FindControl(s, errors::kIdDescription);
    ASSERT_NE(description, nullptr);
    // The control holds the text without its closing CR LF, so it is added back before comparing.
    EXPECT_EQ(description->text + "\r\n", c.description);  // nothing cut
    for (const ControlState& other : s.controls) {
      if (other.id != errors::kIdDescription) {
        EXPECT_FALSE(Overlap(description->rect, other.rect)) << "covered by " << other.id;
      }
    }
    ASSERT_GT(line_height, 0);
    if (c.scrolls) {
      // Example: a box three lines tall with text wrapping to five lines must show a scroll bar
      // and, scrolled down, a first visible line of at least 2, since 2 + 3 reaches 5.
      EXPECT_GT(lines * line_height, box_height) << "the long text wraps onto more lines";
      EXPECT_TRUE(scroll_bar);
      EXPECT_GT(first_visible, 0);
      EXPECT_GE(first_visible + box_height / line_height, lines) << "the last line comes into view";
    } else {
      // A short description fits the box outright and gets no scroll bar.
      EXPECT_LE(lines * line_height, box_height);
      EXPECT_FALSE(scroll_bar);
    }
  }
}

// A stack line longer than the list is wide can be scrolled to its end.
TEST(ErrorDialog, LongStackLinesScrollSideways) {
  // Only the Quit button, so the list keeps its narrowest form.
  errors::DialogRequest r = Request(false, false);
  const std::string long_line = "   Called from : " + std::string(40, 'b') +
                                "_browse_paint.cc => TXBROWSE:PAINTROWS_OF_A_VERY_LONG_NAME(1234)";
  r.stack_lines = {long_line, "   Called from : main.cc => MAIN(20)"};
  LONG extent = 0, text_width = 0, list_width = 0;
  DialogState s;
  RunDialog(
      r,
      [&](HWND d, int) {
        HWND list = GetDlgItem(d, errors::kIdStackList);
        // The horizontal extent is how wide the list can scroll, in pixels; it must cover the long
        // line's drawn width.
        extent = static_cast<LONG>(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));
        HDC dc = GetDC(list);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
        SIZE size{};
        // Measured with the list's own font so the width matches what the list draws.
        GetTextExtentPoint32A(dc, long_line.c_str(), static_cast<int>(long_line.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        text_width = size.cx;
        RECT client;
        GetClientRect(list, &client);
        list_width = client.right - client.left;
        return Click(d, errors::kIdQuit);
      },
      &s);
  ASSERT_GT(text_width, list_width) << "the line must be longer than the list for this test";
  EXPECT_TRUE(FindControl(s, errors::kIdStackList)->style & WS_HSCROLL);
  EXPECT_GE(extent, text_width);
  // The long line is stored whole, not cut to the list's width.
  EXPECT_EQ(s.list_items.front(), long_line);
}

TEST(ErrorDialog, TextsListAndNotices) {
  DialogState s;
  RunDialog(
      Request(true, true), [](HWND d, int) { return Click(d, errors::kIdQuit); }, &s);
  const ControlState* description = FindControl(s, errors::kIdDescription);
  ASSERT_NE(description, nullptr);
  // The description line without its closing CR LF, in a read-only box that shows the
  // ampersand as itself, centred.
  EXPECT_EQ(description->text + "\r\n", Request(true, true).description_line);
  // Compared without regard to case, since the reported class name may differ in case from "Edit".
  EXPECT_EQ(lstrcmpiA(description->class_name.c_str(), "Edit"), 0) << description->class_name;
  EXPECT_TRUE(description->style & ES_READONLY);
  EXPECT_TRUE(description->style & ES_CENTER);
  // Not a tab stop, so focus and tabbing skip the read-only description.
  EXPECT_FALSE(description->style & WS_TABSTOP);
  EXPECT_EQ(FindControl(s, errors::kIdStackLabel)->text, "&Stack List :");
  EXPECT_EQ(FindControl(s, errors::kIdOpenFile)->text, "ERROR_4.log - Open file");
  EXPECT_EQ(FindControl(s, errors::kIdQuit)->text, "&Quit");
  EXPECT_EQ(FindControl(s, errors::kIdRetry)->text, "&Retry");
  EXPECT_EQ(FindControl(s, errors::kIdDefault)->text, "&Default");
  EXPECT_EQ(s.list_items, Request(true, true).stack_lines);
  EXPECT_EQ(s.list_selection, 0);
  const ControlState* list = FindControl(s, errors::kIdStackList);
  // A dialog shows a border as a client edge; the scroll bar shows once the lines overflow.
  EXPECT_TRUE((list->style & WS_BORDER) || (list->ex_style & WS_EX_CLIENTEDGE));
  // Tab stops let tab characters inside stack lines line up; no sorting keeps the lines in the
  // order of the request.
  EXPECT_TRUE(list->style & LBS_USETABSTOPS);
  EXPECT_FALSE(list->style & LBS_SORT);
  const ControlState* notice = FindControl(s, errors::kIdNotice);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text, "Schicken Sie uns bitte die : < FEHLER_1.log bis 10  >  DATEIEN ");
  // The first notice sits at 360 pixels, below the buttons, and starts 40 pixels in.
  EXPECT_EQ(notice->rect.top, 360);
  EXPECT_EQ(notice->rect.left, 40);
  EXPECT_GT(notice->rect.right, 400);  // cut off by the dialog's edge
  EXPECT_EQ(FindControl(s, errors::kIdNotice + 2)->text,
            "um den / die aufgetretenen Fehler  zu beheben !!!");
}

// Answers: Quit, Escape and the close box give no value; Retry gives true and Default false. Enter
// presses Quit because Quit is the default button both with one button and with three.
TEST(ErrorDialog, ButtonsKeysAndCloseBox) {
  const struct {
    const char* name;
    bool retry, def;
    std::function<bool(HWND, int)> act;
    std::optional<bool> answer;
  } cases[] = {
      {"Quit", true, true, [](HWND d, int) { return Click(d, errors::kIdQuit); }, std::nullopt},
      {"Retry", true, true, [](HWND d, int) { return Click(d, errors::kIdRetry); }, true},
      {"Default", true, true, [](HWND d, int) { return Click(d, errors::kIdDefault); }, false},
      {"Retry of two", true, false, [](HWND d, int) { return Click(d, errors::kIdRetry); }, true},
      {"Escape", true, true,
       [](HWND, int) {
         // Escape is posted to whichever control holds focus, so the dialog manager turns it into
         // a cancel.
         PostKey(GetFocus(), VK_ESCAPE);
         return true;
       },
       std::nullopt},
      {"close box", true, true,
       [](HWND d, int) {
         PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
         return true;
       },
       std::nullopt},
      {"Enter presses Quit of one", false, false,
       [](HWND, int) {
         PostKey(GetFocus(), VK_RETURN);
         return true;
       },
       std::nullopt},
      {"Enter presses Quit of three", true, true,
       [](HWND, int) {
         PostKey(GetFocus(), VK_RETURN);
         return true;
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunDialog(Request(c.retry, c.def), c.act), c.answer);
  }
}

// With Default but no Retry, no control is the default, so Enter only moves focus from the list to
// Quit; round 0 posts Enter, round 1 records the new focus and clicks Default, which answers
// false.
TEST(ErrorDialog, EnterWithoutDefaultButtonMovesTheFocus) {
  std::vector<int> focus;
  const auto answer = RunDialog(Request(false, true), [&](HWND d, int round) {
    focus.push_back(GetDlgCtrlID(GetFocus()));
    if (round == 0) {
      PostKey(GetFocus(), VK_RETURN);
      return false;
    }
    return Click(d, errors::kIdDefault);
  });
  EXPECT_EQ(answer, std::optional<bool>(false));
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0], errors::kIdStackList);
  EXPECT_EQ(focus[1], errors::kIdQuit);
}

TEST(ErrorDialog, OpenFileStartsTheSystemNotepadByFullPathWithTheLogQuotedEachClick) {
  std::vector<std::string> commands;
  // The hook collects each command line instead of starting a program; the old hook is kept to be
  // put back.
  auto old = errors::SetNotepadHook([&](const std::string& c) { commands.push_back(c); });
  const auto answer = RunDialog(Request(true, true), [&](HWND d, int round) {
    if (round < 2) {
      Click(d, errors::kIdOpenFile);
      return false;
    }
    // Clicking open-file twice leaves the dialog open, so Retry still answers true.
    return Click(d, errors::kIdRetry);  // the dialog stayed open
  });
  // Restored before the expectations so later tests find the previous hook.
  errors::SetNotepadHook(old);
  EXPECT_EQ(answer, std::optional<bool>(true));
  char system_dir[MAX_PATH] = {};
  GetSystemDirectoryA(system_dir, MAX_PATH);
  // Example: with system directory C:\Windows\system32 the command is
  // "C:\Windows\system32\notepad.exe" "C:\prog dir\ERROR_4.log", both parts quoted, once for each
  // click.
  const std::string expected =
      "\"" + std::string(system_dir) + "\\notepad.exe\" \"C:\\prog dir\\ERROR_4.log\"";
  EXPECT_EQ(commands, (std::vector<std::string>(2, expected)));
}

TEST(ErrorDialog, AnUnwrittenLogStartsNoNotepad) {
  std::vector<std::string> commands;
  auto old = errors::SetNotepadHook([&](const std::string& c) { commands.push_back(c); });
  errors::DialogRequest r = Request(false, false);
  r.log.written = false;
  DialogState s;
  RunDialog(
      r,
      [&](HWND d, int round) {
        if (round == 0) {
          // Sent directly rather than posted, so the click reaches the disabled button within this
          // round.
          SendMessageA(GetDlgItem(d, errors::kIdOpenFile), BM_CLICK, 0, 0);
          return false;
        }
        return Click(d, errors::kIdQuit);
      },
      &s);
  errors::SetNotepadHook(old);
  EXPECT_TRUE(commands.empty());
  const ControlState* button = FindControl(s, errors::kIdOpenFile);
  ASSERT_NE(button, nullptr);
  // An unwritten log shows "not written" instead of "Open file", and the button is disabled.
  EXPECT_EQ(button->text, "ERROR_4.log - not written");
  EXPECT_FALSE(button->enabled);
}

}  // namespace
