// The grid object, its window class and the window procedure (a dispatch table only).
#include "gui/xbrowse.h"

#include <windowsx.h>

#include <algorithm>

#include "gui/dpi.h"
#include "gui/gdi.h"
#include "gui/module.h"
#include "gui/xbrowse_impl.h"
#include "runtime/class_registry.h"

namespace gui {

namespace {

// Window extra bytes: the font the window was given, which a dialog sends before the
// program attaches the grid.
constexpr int kSlotFont = 0;

// Arrows and characters stay in the grid. Enter is taken (and ignored) so that the dialog
// does not press its default button; Esc is taken so that the grid can hand it to
// onEscape, or to the parent as its cancel command.
LRESULT DlgCode(const MSG* m) {
  // lp of WM_GETDLGCODE is the message being checked, or null; Tab is not asked for, so the dialog
  // still moves the focus with it.
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (m && m->message == WM_KEYDOWN && (m->wParam == VK_ESCAPE || m->wParam == VK_RETURN))
    code |= DLGC_WANTMESSAGE;
  return code;
}

}  // namespace

bool RegisterGridClass() {
  WNDCLASSEXA wc{};
  // An already registered class counts as success, so every constructor may call this;
  // NoteRegisteredClass runs only for the call that registers.
  if (GetClassInfoExA(GetInstance(), kGridClassName, &wc)) return true;
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  // Messages that arrive before a grid object is attached, or after Release, go to
  // GridWindow::Unattached.
  wc.lpfnWndProc = &Window::WindowProc<&GridWindow::Unattached>;
  // One LONG_PTR of extra bytes: the font slot kSlotFont at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = GetInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // No class brush: WM_ERASEBKGND is answered with 1, and painting covers the area itself.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kGridClassName;
  if (!RegisterClassExA(&wc)) return false;
  NoteRegisteredClass(kGridClassName);
  return true;
}

ColorBlock Colors(COLORREF text, COLORREF back) {
  // The pair is captured by value, so the block returns the colours given here on every call.
  return [pair = ColorPair{text, back}] { return pair; };
}

TXBrowse::TXBrowse(std::shared_ptr<GridSource> source) : source_(std::move(source)) {
  XB_CLASS_CREATED("TXBROWSE");
  RegisterGridClass();
}

TXBrowse::~TXBrowse() {
  // Both are read before Release clears hwnd_; only a window made by Create is destroyed, while
  // one bound from a dialog stays with the dialog.
  HWND hwnd = hwnd_;
  const bool own = own_window_;
  Release();
  if (hwnd && own) DestroyWindow(hwnd);
}

TXBrwColumn* TXBrowse::AddCol() {
  XB_CLASS_CREATED("TXBRWCOLUMN");
  aCols.push_back(std::make_unique<TXBrwColumn>());
  aCols.back()->oBrw = this;
  return aCols.back().get();
}

bool TXBrowse::BindDialogItem(HWND dialog) {
  // resource_id_ is the dialog item id; this fails when the item is missing or is not a free grid
  // window (see Attach).
  HWND item = GetDlgItem(dialog, resource_id_);
  return item && Attach(item);
}

bool TXBrowse::Attach(HWND control) {
  char cls[32] = {};
  // lstrcmpiA returns zero on a match, so a control of any other class is refused.
  if (!control || !GetClassNameA(control, cls, sizeof(cls)) || lstrcmpiA(cls, kGridClassName))
    return false;
  if (Window::ObjectOf(control)) return false;  // another grid holds it
  Adopt(control);
  // Realise runs after Adopt because it reads hwnd_ for the font slot and the DPI.
  GridWindow::Realise(*this);
  return true;
}

HWND TXBrowse::Create(HWND parent, const RECT& r, int id, DWORD style) {
  // Made with no creation parameter, so the window starts unattached and handles its first
  // messages through Unattached until Attach below.
  HWND hwnd = CreateWindowExA(0, kGridClassName, "", style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                              GetInstance(), nullptr);
  if (!hwnd) return nullptr;
  // The still unattached window only stores the parent's font in kSlotFont, and Realise reads it
  // from there.
  if (parent) SendMessageA(hwnd, WM_SETFONT, SendMessageA(parent, WM_GETFONT, 0, 0), FALSE);
  resource_id_ = id;
  // Marks the window as this object's own, so the destructor destroys it.
  own_window_ = true;
  Attach(hwnd);
  return hwnd;
}

void TXBrowse::Refresh() {
  // Without a window nothing is refreshed, not even the source.
  if (!hwnd_) return;
  if (source_) source_->Refresh();
  GridWindow::MeasureFonts(*this);
  GridWindow::Normalize(*this);
  GridWindow::UpdateScrollBars(*this);
  GridWindow::InvalidateAll(*this);
  // Paints at once instead of waiting for the queue to deliver WM_PAINT.
  UpdateWindow(hwnd_);
}

void TXBrowse::SetColSel(int column) {
  if (aCols.empty()) return;
  // Columns are numbered from 1: with three columns, 0 becomes 1 and 7 becomes 3. The choice is
  // stored even without a window.
  col_sel_ = std::clamp(column, 1, static_cast<int>(aCols.size()));
  if (!hwnd_) return;
  GridWindow::BringColumnIntoView(*this, col_sel_);
  GridWindow::InvalidateAll(*this);
}

int TXBrowse::RowCount() const {
  // Only whole rows below the header count: a 205-pixel client, a 25-pixel header and 18-pixel
  // rows give (205 - 25) / 18 = 10.
  if (!hwnd_ || row_height_ <= 0) return 0;
  return std::max(0, (GridWindow::ClientHeight(*this) - header_height_) / row_height_);
}

int TXBrowse::SelectorWidth() const {
  return lRecordSelector ? GridWindow::Px(*this, kSelectorWidth) : 0;
}

int TXBrowse::ColumnWidth(int column) const {
  // 1-based like col_sel_; out of range gives a width of 0.
  if (column < 1 || column > static_cast<int>(aCols.size())) return 0;
  return GridWindow::ColumnPixels(*this, *aCols[column - 1]);
}

RECT TXBrowse::CellRect(int row, int column) const {
  RECT r{};
  // An empty RECT comes back for a row outside the visible rows, or for a column not among the
  // placed ones.
  if (row < 1 || row > RowCount()) return r;
  for (const PlacedColumn& p : GridWindow::Placed(*this)) {
    if (p.number != column) continue;
    RECT rr = GridWindow::RowRect(*this, row);
    return RECT{p.left, rr.top, p.right, rr.bottom};
  }
  return r;
}

RECT TXBrowse::HeaderRect(int column) const {
  for (const PlacedColumn& p : GridWindow::Placed(*this)) {
    // The header band runs from the top of the client area down to header_height_.
    if (p.number == column) return RECT{p.left, 0, p.right, header_height_};
  }
  return RECT{};
}

void GridWindow::Realise(TXBrowse& g) {
  // The font stored in the slot before attaching; a window never sent WM_SETFONT has zeroed extra
  // bytes, so this gives null.
  g.font_ = reinterpret_cast<HFONT>(GetWindowLongPtrA(g.hwnd_, kSlotFont));
  g.dpi_ = WindowDpi(g.hwnd_);
  // Columns are made from the source's fields only when the program added none; each column asks
  // the source for field i's text on every call.
  if (g.aCols.empty() && g.source_) {
    for (int i = 0; i < g.source_->FieldCount(); ++i) {
      TXBrwColumn* c = g.AddCol();
      c->cHeader = g.source_->FieldName(i);
      c->bStrData = [src = g.source_.get(), i] { return src->FieldText(i); };
    }
  }
  // With no columns the upper bound is still 1, so clamp gets a valid range and col_sel_ becomes
  // 1.
  g.col_sel_ = std::clamp(g.col_sel_, 1, std::max<int>(1, g.aCols.size()));
  MeasureFonts(g);
  MeasureAutoColumns(g);
  Normalize(g);
  UpdateScrollBars(g);
  InvalidateAll(g);
}

// Column widths stay at 96 DPI, so laying out again from them loses nothing.
void GridWindow::Rescale(TXBrowse& g, int dpi) {
  // A non-positive or unchanged DPI does nothing; after the new layout, offset_ is pulled back if
  // it now lies past MaxOffset.
  if (dpi <= 0 || dpi == g.dpi_) return;
  g.dpi_ = dpi;
  MeasureFonts(g);
  Normalize(g);
  if (g.offset_ > MaxOffset(g)) g.offset_ = MaxOffset(g);
  UpdateScrollBars(g);
  InvalidateAll(g);
}

LRESULT GridWindow::Unattached(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETFONT:
      // Before attaching, the font is only stored, so that Realise can pick it up.
      SetWindowLongPtrA(hwnd, kSlotFont, static_cast<LONG_PTR>(wp));
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrA(hwnd, kSlotFont);
    case WM_GETDLGCODE:
      // Gives the same keyboard answer as an attached grid, so the dialog treats the control alike
      // before and after attaching.
      return DlgCode(reinterpret_cast<const MSG*>(lp));
    case WM_ERASEBKGND:
      // Claims the background as erased; WM_PAINT fills it with the window colour instead.
      return 1;
    case WM_PAINT: {
      PaintDc dc(hwnd);
      FillRect(dc.get(), &dc.area(), GetSysColorBrush(COLOR_WINDOW));
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT TXBrowse::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  LRESULT result = 0;
  handled = GridWindow::Handle(*this, msg, wp, lp, &result);
  return result;
}

bool GridWindow::Handle(TXBrowse& g, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_SETFONT:
      // Both the slot and font_ are set, so WM_GETFONT answers with the same font; LOWORD(lp) is
      // the redraw flag.
      SetWindowLongPtrA(g.hwnd_, kSlotFont, static_cast<LONG_PTR>(wp));
      g.font_ = reinterpret_cast<HFONT>(wp);
      MeasureFonts(g);
      Normalize(g);
      if (LOWORD(lp)) InvalidateAll(g);
      return true;
    case WM_GETFONT:
      *result = GetWindowLongPtrA(g.hwnd_, kSlotFont);
      return true;
    case WM_GETDLGCODE:
      *result = DlgCode(reinterpret_cast<const MSG*>(lp));
      return true;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_PAINT: {
      PaintDc dc(g.hwnd_);
      Paint(g, dc.get(), dc.area());
      return true;
    }
    case WM_NCDESTROY:
      // Returning false lets default processing go on; clearing own_window_ keeps the destructor
      // from destroying a window that is already being destroyed.
      g.own_window_ = false;
      return false;
    case kWmDpiChanged:  // a grid that is a top-level window: the new DPI comes along
      // HIWORD(wp) is the new vertical DPI, and lp points to the suggested window rectangle.
      Rescale(g, HIWORD(wp));
      if (const RECT* suggested = reinterpret_cast<const RECT*>(lp)) {
        SetWindowPos(g.hwnd_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return true;
    case kWmDpiChangedAfterParent:  // the dialog moved to a monitor of another DPI
      // This message carries no DPI, so it is read from the window.
      Rescale(g, WindowDpi(g.hwnd_));
      return true;
    case WM_SIZE:
      Normalize(g);
      // A larger window can leave offset_ past the largest scroll position, so it is pulled back.
      if (g.offset_ > MaxOffset(g)) g.offset_ = MaxOffset(g);
      UpdateScrollBars(g);
      InvalidateAll(g);
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The highlighted cell changes its colours: the whole grid is drawn again.
      g.focused_ = msg == WM_SETFOCUS;
      InvalidateAll(g);
      return true;
    case WM_KEYDOWN:
      return KeyDown(g, wp);
    case WM_CHAR:
      return true;  // typed letters, digits and Enter do nothing here
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ButtonDown(g, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), msg == WM_RBUTTONDOWN);
      return true;
    case WM_MOUSEMOVE:
      MouseMove(g, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_LBUTTONUP:
      ButtonUp(g, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), wp);
      return true;
    case WM_CAPTURECHANGED:
      // lp is the window gaining the capture; when capture goes to any other window or to none, a
      // press in progress is cancelled.
      if (reinterpret_cast<HWND>(lp) != g.hwnd_) CancelPress(g);
      return true;
    case WM_MOUSEWHEEL:
      Wheel(g, GET_WHEEL_DELTA_WPARAM(wp));
      return true;
    case WM_VSCROLL:
      // LOWORD is the scroll request; HIWORD is the thumb position, which is meaningful for the
      // thumb requests.
      VScroll(g, LOWORD(wp), HIWORD(wp));
      return true;
    case WM_HSCROLL:
      HScroll(g, LOWORD(wp), HIWORD(wp));
      return true;
  }
  // Unlisted messages return false, and Route passes them on to DefWindowProcA.
  return false;
}

}  // namespace gui
