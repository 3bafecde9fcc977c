/*
 * Builds a dialog template in memory from a spec and a list of controls, shows it modally and
 * places the controls in pixels itself. Run serialises the template with BuildTemplate, creates
 * the dialog, disables the owner and drives RunModalLoop until End sets ended_. WM_INITDIALOG
 * reaches Init, which sizes and centres the window and moves the children; DpiChanged repeats the
 * placement at a new DPI. HandleMessage gives on_message the first look, then routes commands,
 * close, DPI and paint to the callbacks or to defaults.
 */
#include "gui/memory_dialog.h"

#include <algorithm>
#include <utility>

#include "gui/dpi.h"
#include "gui/gdi.h"
#include "gui/modal.h"
#include "gui/module.h"

namespace gui {

namespace {

// Little-endian: 0x1234 is written as 0x34 then 0x12.
void PutWord(std::vector<std::uint8_t>& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w & 0xFF));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

void PutDword(std::vector<std::uint8_t>& out, std::uint32_t d) {
  PutWord(out, static_cast<std::uint16_t>(d & 0xFFFF));
  PutWord(out, static_cast<std::uint16_t>(d >> 16));
}

// The cast through int16_t keeps a negative value's two's-complement bits, so -1 is written as
// 0xFFFF.
void PutShort(std::vector<std::uint8_t>& out, int v) {
  PutWord(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
}

// ANSI text as the zero-terminated UTF-16 string a template holds.
void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  if (!text.empty()) {
    // The first call only measures the UTF-16 length; the second fills the buffer. An empty text
    // writes just the terminator.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    for (wchar_t c : wide) PutWord(out, static_cast<std::uint16_t>(c));
  }
  PutWord(out, 0);
}

// The padding counts from the start of the buffer, which is only DWORD aligned because Run copies
// it into DWORD storage.
void AlignDword(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace

MemoryDialog::MemoryDialog(MemoryDialogSpec spec) : spec_(std::move(spec)) {}

void MemoryDialog::Add(MemoryControl control) {
  controls_.push_back(std::move(control));
}

std::vector<std::uint8_t> MemoryDialog::BuildTemplate() const {
  std::vector<std::uint8_t> out;
  DWORD style = spec_.style;
  // DS_SETFONT and the font fields after the title share the same test; one without the other
  // would shift every item that follows.
  if (!spec_.font_name.empty()) style |= DS_SETFONT;
  PutDword(out, style);
  PutDword(out, spec_.ex_style);
  PutWord(out, static_cast<std::uint16_t>(controls_.size()));
  PutShort(out, 0);
  PutShort(out, 0);
  // A pixel size is applied once the window exists.
  PutShort(out, spec_.size_in_dialog_units ? spec_.client_width : 0);
  PutShort(out, spec_.size_in_dialog_units ? spec_.client_height : 0);
  PutWord(out, 0);  // no menu
  PutWord(out, 0);  // the standard dialog class
  PutText(out, spec_.title);
  if (!spec_.font_name.empty()) {
    PutWord(out, static_cast<std::uint16_t>(spec_.font_points));
    PutText(out, spec_.font_name);
  }
  // With unit_pixels set, each control gets a zero rectangle here and PlaceControls moves it once
  // the window exists.
  const bool in_template = spec_.unit_pixels == 0;
  for (const MemoryControl& c : controls_) {
    AlignDword(out);
    PutDword(out, c.style | WS_CHILD | WS_VISIBLE);
    PutDword(out, c.ex_style);
    PutShort(out, in_template ? c.left : 0);
    PutShort(out, in_template ? c.top : 0);
    PutShort(out, in_template ? c.width : 0);
    PutShort(out, in_template ? c.height : 0);
    PutWord(out, static_cast<std::uint16_t>(c.id));
    PutText(out, c.class_name);
    PutText(out, c.text);
    PutWord(out, 0);  // no creation data
  }
  return out;
}

int MemoryDialog::Run(HWND owner) {
  std::vector<std::uint8_t> bytes = BuildTemplate();
  // The template must be DWORD aligned: copy it into DWORD storage.
  std::vector<DWORD> aligned((bytes.size() + 3) / 4);
  // The rounded-up size leaves up to three zero bytes at the end: 45 bytes fill 12 DWORDs.
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(aligned.data()));
  // Both are reset so that the same object can be run again after an earlier End.
  ended_ = false;
  result_ = 0;
  WindowLoopScope loop;
  HWND created = CreateDialogIndirectParamA(
      GetInstance(), reinterpret_cast<LPCDLGTEMPLATEA>(aligned.data()), owner, &Window::DialogProc,
      reinterpret_cast<LPARAM>(static_cast<Window*>(this)));
  // On failure nothing has touched the owner, and -1 is returned instead of a value from End.
  if (!created) return -1;
  hwnd_ = created;
  // The owner is re-enabled later only if it was enabled here, so an owner already disabled by an
  // outer dialog stays disabled.
  const bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  TakeInput(hwnd_);
  RunModalLoop(hwnd_, [this] { return ended_; });
  if (owner_was_enabled) EnableWindow(owner, TRUE);
  if (hwnd_) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  return result_;
}

// Only the first End counts: End(1) then End(2) makes Run return 1. The posted WM_NULL makes the
// waiting GetMessage return so the loop checks ended_ again.
void MemoryDialog::End(int result) {
  if (ended_) return;
  ended_ = true;
  result_ = result;
  if (hwnd_) PostMessageA(hwnd_, WM_NULL, 0, 0);  // wakes the loop
}

BOOL MemoryDialog::Init() {
  // Without pixels_at_96_dpi, dpi_ is the base DPI and Pixels returns its argument unchanged.
  dpi_ = spec_.pixels_at_96_dpi ? WindowDpi(hwnd_) : kBaseDpi;
  // This dialog places its controls itself; the dialog manager may still send new fonts.
  if (spec_.pixels_at_96_dpi) KeepDialogLayoutOnDpiChange(hwnd_);
  SizeAndCenter();
  PlaceControls();
  bool focus_default = true;
  // on_init runs after the controls are placed; its result becomes WM_INITDIALOG's, where TRUE
  // lets the dialog manager set the focus.
  if (on_init) focus_default = on_init(hwnd_);
  return focus_default ? TRUE : FALSE;
}

void MemoryDialog::SizeAndCenter() {
  RECT r{0, 0, Pixels(spec_.client_width), Pixels(spec_.client_height)};
  // Here the template already sized the client area in dialog units, so its actual pixel rectangle
  // is read back.
  if (spec_.size_in_dialog_units) {
    GetClientRect(hwnd_, &r);
  }
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE));
  // Grows the client rectangle to the window rectangle with caption and frame; FALSE because the
  // template has no menu.
  AdjustWindowRectEx(&r, style, FALSE, ex_style);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  int x = 0;
  int y = 0;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (spec_.center) {
    const POINT origin = CenteredOrigin(width, height);
    x = origin.x;
    y = origin.y;
  } else {
    // SWP_NOMOVE keeps the position the system gave, and x and y are ignored.
    flags |= SWP_NOMOVE;
  }
  SetWindowPos(hwnd_, nullptr, x, y, width, height, flags);
}

void MemoryDialog::PlaceControls() {
  if (spec_.unit_pixels == 0) return;
  const int u = spec_.unit_pixels;
  // Children are matched to controls_ by position, relying on creation order; if fewer children
  // exist, the rest are skipped.
  HWND child = GetWindow(hwnd_, GW_CHILD);
  for (const MemoryControl& c : controls_) {
    if (!child) break;
    // Each edge scaled on its own: neighbours that touch at 96 DPI still touch.
    const int left = Pixels(c.left * u), top = Pixels(c.top * u);
    // At 144 DPI with u 2, left 5 and width 10, the edges 10 and 30 become 15 and 45, giving a
    // width of 30.
    const int right = Pixels((c.left + c.width) * u), bottom = Pixels((c.top + c.height) * u);
    MoveWindow(child, left, top, right - left, bottom - top, FALSE);
    child = GetWindow(child, GW_HWNDNEXT);
  }
}

int MemoryDialog::Pixels(int at_96_dpi) const {
  return ScaleToDpi(at_96_dpi, dpi_);
}

void MemoryDialog::DpiChanged(int dpi, const RECT* suggested) {
  // A zero or negative DPI leaves everything as it was.
  if (dpi <= 0) return;
  dpi_ = dpi;
  PlaceControls();
  if (suggested) {
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// When on_cancel is set it replaces the default, so the dialog stays open unless it calls End.
void MemoryDialog::Cancel() {
  if (on_cancel) {
    on_cancel(hwnd_);
  } else {
    End(IDCANCEL);
  }
}

LRESULT MemoryDialog::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  handled = true;
  // WM_INITDIALOG is answered before on_message, so on_message never sees it.
  if (msg == WM_INITDIALOG) return Init();
  if (on_message) {
    INT_PTR result = 0;
    if (on_message(hwnd_, msg, wp, lp, &result)) return result;
  }
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const int code = HIWORD(wp);
      if (on_command && on_command(hwnd_, id, code)) return TRUE;
      // Handled here only when no control has this identifier.
      if (id == IDCANCEL && !GetDlgItem(hwnd_, IDCANCEL)) {
        Cancel();
        return TRUE;
      }
      if (id == IDOK && !GetDlgItem(hwnd_, IDOK)) {
        // Enter without a default button: on to the next control.
        SendMessageA(hwnd_, WM_NEXTDLGCTL, 0, FALSE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      Cancel();
      return TRUE;
    case kWmDpiChanged:
      if (!spec_.pixels_at_96_dpi) return FALSE;
      // HIWORD(wp) is the new DPI; lp points to the window rectangle the system suggests.
      DpiChanged(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
      return TRUE;
    case WM_PAINT: {
      if (!on_paint) return FALSE;
      // PaintDc's destructor ends painting even if on_paint throws.
      PaintDc dc(hwnd_);
      on_paint(hwnd_, dc.get());
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace gui
