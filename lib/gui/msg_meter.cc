#include "gui/msg_meter.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "gui/gdi.h"
#include "gui/modal.h"
#include "gui/module.h"
#include "gui/window.h"
#include "runtime/class_registry.h"

namespace gui {

namespace {

constexpr COLORREF kBarBlue = 16711680;  // 0x00BBGGRR
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT kRunAction = WM_APP + 17;

constexpr char kFontProperty[] = "XbMeterFont";

// The bar keeps the font it is given (the dialog's, owned by the dialog) as a property.
bool FontMessage(HWND hwnd, UINT msg, WPARAM wp, LRESULT* result) {
  if (msg == WM_SETFONT) {
    SetPropA(hwnd, kFontProperty, reinterpret_cast<HANDLE>(wp));
  } else if (msg == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(GetPropA(hwnd, kFontProperty));
  } else if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kFontProperty);
    return false;
  } else {
    return false;
  }
  return true;
}

// The bar's window: paints the meter it is given.
class BarWindow : public Window {
 public:
  void Show(HWND hwnd, const TMeter* meter) {
    meter_ = meter;
    Adopt(hwnd);
  }

  // Before a meter is given: nothing to draw.
  static LRESULT Unattached(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    if (FontMessage(hwnd, msg, wp, &result)) return result;
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
      PaintDc dc(hwnd);
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM, bool& handled) override {
    // The bar answers a progress bar's queries, so that accessibility tools and the
    // session driver of another process can see how far the run is.
    if (msg == PBM_GETPOS || msg == PBM_GETRANGE) {
      handled = true;
      if (msg == PBM_GETPOS) return meter_->position();
      return wp ? 0 : meter_->total();
    }
    LRESULT result = 0;
    if (FontMessage(hwnd_, msg, wp, &result)) {
      handled = true;
      return result;
    }
    handled = msg == WM_PAINT || msg == WM_ERASEBKGND;
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
      PaintDc dc(hwnd_);
      RECT rect;
      GetClientRect(hwnd_, &rect);
      // The per-cent figure in the font of the dialog's controls, which fits the bar.
      const auto font = reinterpret_cast<HFONT>(GetPropA(hwnd_, kFontProperty));
      TMeter::Paint(dc.get(), rect, meter_->position(), meter_->total(), font);
    }
    return 0;
  }
  const char* Kind() const override { return "TMeter"; }

 private:
  const TMeter* meter_ = nullptr;
};

void RegisterBarClass() {
  WNDCLASSA wc = {};
  if (GetClassInfoA(GetInstance(), kMeterBarClass, &wc)) return;
  wc.lpfnWndProc = &Window::WindowProc<&BarWindow::Unattached>;
  wc.hInstance = GetInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kMeterBarClass;
  if (RegisterClassA(&wc)) NoteRegisteredClass(kMeterBarClass);
}

// "Ms Sans Serif" with a character height of 8 pixels at 96 DPI, scaled to the window's
// DPI. The face's bitmap sizes start above that, so its scalable outline is asked for;
// where the system has none that small, the face's outline successor is taken.
HFONT MeterFont(HWND window) {
  HDC dc = GetDC(window);
  const int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 96);
  HFONT font = nullptr;
  for (const char* face : {"Ms Sans Serif", "Microsoft Sans Serif"}) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = NONANTIALIASED_QUALITY;  // one-pixel strokes stay solid at this size
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    if (font) DeleteObject(font);
    font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    if (tm.tmHeight - tm.tmInternalLeading <= -height) break;
  }
  ReleaseDC(window, dc);
  return font;
}

long Clamp(long position, long total) {
  return std::clamp(position, 0L, std::max(total, 0L));
}

// In 64 bits: long has 32 on Windows, and a table of more than 21 million records would
// overflow position * 100.
int PercentOf(long position, long total) {
  if (total <= 0) return 0;
  return static_cast<int>(static_cast<long long>(Clamp(position, total)) * 100 / total);
}

}  // namespace

int TMeter::Percent() const {
  return PercentOf(position_, total_);
}

void TMeter::SetTotal(long total) {
  total_ = total;
  drawn_percent_ = Percent();
  if (hwnd_) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
}

void TMeter::Set(long position) {
  position_ = position;
  const int percent = Percent();
  if (total_ <= 0 || percent == drawn_percent_) return;
  drawn_percent_ = percent;
  ++repaints_;
  if (hwnd_) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
  ProcessPendingMessages();
}

void TMeter::Paint(HDC dc, const RECT& rect, long position, long total, HFONT font) {
  const long shown = total > 0 ? Clamp(position, total) : 0;
  const int width = rect.right - rect.left;
  const int filled =
      total > 0 ? static_cast<int>(static_cast<long long>(width) * shown / total) : 0;
  const int percent = PercentOf(position, total);
  RECT done = rect;
  done.right = rect.left + filled;
  RECT rest = rect;
  rest.left = done.right;
  const std::string text = std::to_string(percent) + "%";
  if (!font) font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  Selection selected_font(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // The same text twice, each clipped to its part: white on blue, blue on white.
  const struct {
    RECT part;
    COLORREF back, fore;
  } parts[] = {{done, kBarBlue, kWhite}, {rest, kWhite, kBarBlue}};
  for (const auto& p : parts) {
    if (p.part.right <= p.part.left) continue;
    BrushHandle brush(CreateSolidBrush(p.back));
    FillRect(dc, &p.part, brush.get());
    SetTextColor(dc, p.fore);
    RECT all = rect;
    RegionHandle clip(CreateRectRgnIndirect(&p.part));
    SelectClipRgn(dc, clip.get());
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &all,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectClipRgn(dc, nullptr);
  }
}

void TMeterText::SetText(const std::string& text) {
  if (!hwnd_ || text == shown_) return;
  shown_ = text;
  ++updates_;
  SetWindowTextA(hwnd_, text.c_str());
}

std::string TMeterText::GetText() const {
  if (!hwnd_) return "";
  std::string out(static_cast<size_t>(GetWindowTextLengthA(hwnd_)) + 1, '\0');
  out.resize(static_cast<size_t>(GetWindowTextA(hwnd_, out.data(), static_cast<int>(out.size()))));
  return out;
}

void ProcessPendingMessages() {
  if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) return;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (!top || !IsDialogMessageA(top, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    RethrowPending();
  }
}

// The dialog's sizes are pixels at 96 DPI, scaled to the screen's.
int ScaledPixels(int pixels) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return MulDiv(pixels, dpi > 0 ? dpi : 96, 96);
}

class MeterDialog {
 public:
  MeterDialog(const MeterAction& action, const std::string& message, const std::string& title)
      : action_(action),
        dialog_({.title = title,
                 .client_width = ScaledPixels(160),
                 .client_height = ScaledPixels(56),
                 .unit_pixels = 1,
                 .center = true,
                 .font_name = "Ms Sans Serif",
                 // A character height of 8 pixels at 96 DPI is 6 points; the controls
                 // get the face's outline at that size (MeterFont).
                 .font_points = 6}) {
    RegisterBarClass();
    XB_CLASS_CREATED("TDIALOG");
    XB_CLASS_CREATED("TSAY");
    XB_CLASS_CREATED("TMETER");
    XB_CLASS_CREATED("TBUTTON");
    dialog_.Add({.class_name = "STATIC",
                 .text = message,
                 .id = kMeterTextId,
                 .style = SS_LEFT | SS_NOPREFIX,
                 .left = ScaledPixels(15),
                 .top = ScaledPixels(4),
                 .width = ScaledPixels(130),
                 .height = ScaledPixels(10)});
    dialog_.Add({.class_name = kMeterBarClass,
                 .text = "",
                 .id = kMeterBarId,
                 .left = ScaledPixels(5),
                 .top = ScaledPixels(20),
                 .width = ScaledPixels(150),
                 .height = ScaledPixels(10)});
    dialog_.Add({.class_name = "BUTTON",
                 .text = "&Cancel",
                 .id = kMeterCancelId,
                 .style = BS_PUSHBUTTON | WS_TABSTOP,
                 .left = ScaledPixels(64),
                 .top = ScaledPixels(38),
                 .width = ScaledPixels(32),
                 .height = ScaledPixels(11)});
    dialog_.on_init = [this](HWND hwnd) {
      // The texts in "Ms Sans Serif" of character height 8 pixels (at 96 DPI), the size
      // the 10-pixel text line and the 11-pixel button are made for.
      font_ = MeterFont(hwnd);
      SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      meter_.hwnd_ = GetDlgItem(hwnd, kMeterBarId);
      text_.hwnd_ = GetDlgItem(hwnd, kMeterTextId);
      text_.shown_ = GetWindowTextLengthA(text_.hwnd_) ? text_.GetText() : std::string();
      bar_.Show(meter_.hwnd_, &meter_);
      return true;
    };
    dialog_.on_paint = [this](HWND hwnd, HDC) {
      if (started_) return;
      started_ = true;
      PostMessageA(hwnd, kRunAction, 0, 0);
    };
    dialog_.on_message = [this](HWND, UINT msg, WPARAM, LPARAM, INT_PTR* result) {
      if (msg != kRunAction) return false;
      RunAction();
      *result = TRUE;
      return true;
    };
    dialog_.on_command = [this](HWND, int id, int) {
      if (id != kMeterCancelId) return false;
      cancel_ = true;
      cancelled_ = true;
      return true;
    };
    dialog_.on_cancel = [this](HWND) {
      if (cancel_ && !running_) dialog_.End(IDCANCEL);
    };
  }

  bool Run() {
    dialog_.Run(GetActiveWindow());
    meter_.hwnd_ = nullptr;
    text_.hwnd_ = nullptr;
    if (font_) DeleteObject(font_);
    font_ = nullptr;
    return cancelled_;
  }

 private:
  void RunAction() {
    running_ = true;
    if (action_) action_(meter_, text_, dialog_, cancel_);
    running_ = false;
    cancel_ = true;
    dialog_.End(cancelled_ ? IDCANCEL : IDOK);
  }

  const MeterAction& action_;
  MemoryDialog dialog_;
  TMeter meter_;
  BarWindow bar_;
  TMeterText text_;
  bool cancel_ = false;
  bool cancelled_ = false;
  bool started_ = false;
  bool running_ = false;
  HFONT font_ = nullptr;
};

bool MsgMeter(const MeterAction& action, const std::string& message, const std::string& title) {
  MeterDialog dialog(action, message, title);
  return dialog.Run();
}

}  // namespace gui
