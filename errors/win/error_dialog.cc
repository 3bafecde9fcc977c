/*
 * Shows the error dialog as an in-memory dialog. The layout from ErrorDialogLayout is turned into
 * Win32 controls with fixed ids. The init, command, cancel and paint callbacks fill the stack
 * list, size the scrolling, map the buttons to an answer and draw a bitmap near the top-left
 * corner. Retry sets true and Default sets false; Quit, Escape or the close box leave the answer
 * empty. Two hooks, one run after setup and one run in place of starting Notepad, are held in
 * function-local statics and swapped with std::exchange.
 */
#include "errors/win/error_dialog.h"

#include <algorithm>
#include <utility>

#include "errors/dialog_layout.h"
#include "errors/win/notepad.h"
#include "gui/dpi.h"
#include "gui/memory_dialog.h"
#include "gui/module.h"

namespace errors {

namespace {

ErrorDialogHook& dialog_hook() {
  static ErrorDialogHook hook;
  return hook;
}

CommandLineHook& notepad_hook() {
  static CommandLineHook hook;
  return hook;
}

std::string OemToAnsi(const std::string& text) {
  std::string out(text);
  // OemToCharBuffA converts OEM bytes to ANSI one for one, so a copy of the same size serves as
  // the output buffer; an empty text is returned as it is.
  if (!out.empty()) OemToCharBuffA(text.data(), out.data(), static_cast<DWORD>(text.size()));
  return out;
}

// The description line ends with CR LF, which would only add an empty line in the box.
std::string WithoutLastLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The scroll bar of the description only when its lines do not fit.
void FitDescription(HWND box) {
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  RECT client;
  GetClientRect(box, &client);
  const LRESULT lines = SendMessageA(box, EM_GETLINECOUNT, 0, 0);
  // The bar is hidden only when all lines fit: 3 lines of 13 pixels need 39, which fits a 40-pixel
  // client area; a zero line height keeps the bar.
  const bool fits = metrics.tmHeight > 0 && lines * metrics.tmHeight <= client.bottom - client.top;
  if (fits) ShowScrollBar(box, SB_VERT, FALSE);
}

// Every stack line can be read whole: the list scrolls sideways as far as the widest.
void FitStackList(HWND list) {
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXTLEN excludes the terminator, so one extra byte is allocated for LB_GETTEXT to
    // write it.
    std::string item(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    const LRESULT n = SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    if (n <= 0) continue;
    const DWORD extent = GetTabbedTextExtentA(dc, item.c_str(), static_cast<int>(n), 0, nullptr);
    // The low word of the extent is the text's width in pixels.
    widest = std::max<LONG>(widest, LOWORD(extent));
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // A little room after the text.
  SendMessageA(list, LB_SETHORIZONTALEXTENT, widest + gui::ScaleForWindow(list, 4), 0);
}

int IdOf(ControlKind kind, int* notice) {
  switch (kind) {
    case ControlKind::kDescription:
      return kIdDescription;
    case ControlKind::kStackLabel:
      return kIdStackLabel;
    case ControlKind::kStackList:
      return kIdStackList;
    case ControlKind::kQuit:
      return kIdQuit;
    case ControlKind::kRetry:
      return kIdRetry;
    case ControlKind::kDefault:
      return kIdDefault;
    case ControlKind::kOpenFile:
      return kIdOpenFile;
    case ControlKind::kNotice:
      // Notices take consecutive ids from kIdNotice in layout order, counted through the caller's
      // counter.
      return kIdNotice + (*notice)++;
  }
  return 0;
}

gui::MemoryControl ToControl(const LayoutControl& c, bool log_written, int* notice) {
  gui::MemoryControl m;
  m.id = IdOf(c.kind, notice);
  m.text = c.text;
  m.left = c.left;
  m.top = c.top;
  // The description spans left 4 to right 193, so it is 190 units wide.
  m.width = c.right - c.left + 1;  // rectangles are inclusive
  m.height = c.bottom - c.top + 1;
  switch (c.kind) {
    case ControlKind::kDescription:
      // A read-only text box: it looks like a static text on the dialog's face, shows an
      // ampersand as itself, wraps a long description and scrolls it.
      m.class_name = "EDIT";
      m.style = ES_CENTER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
      m.text = WithoutLastLineEnd(c.text);
      break;
    case ControlKind::kStackLabel:
    case ControlKind::kNotice:
      m.class_name = "STATIC";
      m.style = SS_LEFT;
      break;
    case ControlKind::kStackList:
      m.class_name = "LISTBOX";
      // The rectangle as laid out, not shrunk to whole lines.
      m.style = WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_NOTIFY |
                LBS_NOINTEGRALHEIGHT;
      break;
    case ControlKind::kOpenFile:
      m.class_name = "BUTTON";
      // Without a written log the open-file button is disabled, as there is no file for Notepad to
      // open.
      m.style = BS_PUSHBUTTON | WS_TABSTOP | (log_written ? 0 : WS_DISABLED);
      break;
    default:
      m.class_name = "BUTTON";
      m.style = (c.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
      break;
  }
  return m;
}

void StartNotepad(const std::string& path) {
  if (notepad_hook()) {
    notepad_hook()(NotepadCommandLine(SystemNotepadPath(), path));
  } else if (HANDLE process = StartSystemNotepad(path)) {
    CloseHandle(process);  // whether it starts is of no concern here
  }
}

}  // namespace

ErrorDialogHook SetErrorDialogHook(ErrorDialogHook hook) {
  // Each setter returns the hook it replaces, so a test can restore it.
  return std::exchange(dialog_hook(), std::move(hook));
}

CommandLineHook SetNotepadHook(CommandLineHook hook) {
  return std::exchange(notepad_hook(), std::move(hook));
}

std::optional<bool> ShowErrorDialog(const DialogRequest& request) {
  LayoutInput in;
  in.nt_family = request.nt_family;
  in.can_retry = request.can_retry;
  in.can_default = request.can_default;
  in.description_line = OemToAnsi(request.description_line);
  in.log_name = request.log.name;
  in.log_written = request.log.written;
  const std::vector<LayoutControl> layout = ErrorDialogLayout(in);

  gui::MemoryDialogSpec spec;
  spec.title = "Error-Message";
  spec.client_width = kDialogWidth;
  spec.client_height = ErrorDialogClientHeight(request.nt_family);
  spec.unit_pixels = kLayoutUnitPixels;
  spec.pixels_at_96_dpi = true;
  gui::MemoryDialog dlg(spec);
  int notice = 0;
  int default_id = 0;
  for (const LayoutControl& c : layout) {
    gui::MemoryControl m = ToControl(c, request.log.written, &notice);
    // The layout marks Quit as default unless exactly two buttons are shown; then default_id stays
    // 0 and no default is set.
    if (c.default_button) default_id = m.id;
    dlg.Add(std::move(m));
  }

  std::optional<bool> answer;
  HBITMAP bitmap = LoadBitmapA(gui::GetInstance(), "Ende_5");

  dlg.on_init = [&](HWND hwnd) {
    HWND list = GetDlgItem(hwnd, kIdStackList);
    for (const std::string& line : request.stack_lines) {
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    // Both fits run after the list is filled and the controls exist, since they measure the text
    // the controls hold.
    FitStackList(list);
    FitDescription(GetDlgItem(hwnd, kIdDescription));
    if (default_id) SendMessageA(hwnd, DM_SETDEFID, default_id, 0);
    if (dialog_hook()) dialog_hook()(hwnd);
    return true;
  };
  dlg.on_command = [&](HWND, int id, int code) {
    if (code != BN_CLICKED) return false;
    switch (id) {
      case kIdQuit:
        // Quit ends the dialog without setting answer, so the result is empty.
        dlg.End(0);
        return true;
      case kIdRetry:
        answer = true;
        dlg.End(0);
        return true;
      case kIdDefault:
        answer = false;
        dlg.End(0);
        return true;
      case kIdOpenFile:
        // The written flag is checked here as well as by the disabled button, so an unwritten
        // log's path is never opened.
        if (request.log.written) StartNotepad(request.log.path);
        return true;
      default:
        return false;
    }
  };
  // Escape and the close box end the dialog as Quit does, leaving no answer.
  dlg.on_cancel = [&](HWND) { dlg.End(0); };
  dlg.on_paint = [&](HWND hwnd, HDC dc) {
    if (!bitmap) return;
    BITMAP info;
    GetObjectA(bitmap, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int corner = gui::ScaleForWindow(hwnd, 6);  // the bitmap itself is drawn unscaled
    BitBlt(dc, corner, corner, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  };

  // The active window owns the dialog only while a window loop runs; otherwise the dialog has no
  // owner.
  HWND owner = gui::WindowLoopRunning() ? GetActiveWindow() : nullptr;
  dlg.Run(owner);
  // The bitmap is deleted only after Run, once no paint can use it.
  if (bitmap) DeleteObject(bitmap);
  return answer;
}

}  // namespace errors
