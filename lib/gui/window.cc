/*
 * Ties a Win32 window to its Window object and delivers messages to it under a guard. The object
 * pointer lives in a dialog's DWLP_USER slot or a window's GWLP_USERDATA slot. WindowProc classes
 * enter through Route and dialogs through DialogProc; both call Deliver, which runs HandleMessage
 * inside Guard and unlinks the two at WM_NCDESTROY. An exception escaping a handler goes to
 * ReportEscaped, which raises the framework error; if raising it throws, that exception is parked
 * in a process-wide slot until RethrowPending takes it out.
 */
#include "gui/window.h"

#include <cstdio>
#include <string>
#include <utility>

#include "gui/framework_error.h"

namespace gui {

namespace {

// One slot only: while it holds an exception, later ones thrown by reports are not kept.
std::exception_ptr& pending() {
  static std::exception_ptr error;
  return error;
}

// The storage of the object: a dialog's own slot, a window's user data.
int SlotOf(bool dialog) {
  return dialog ? DWLP_USER : GWLP_USERDATA;
}

// Names the messages most likely in error texts; any other comes out in hex, e.g. WM_SETFOCUS (7)
// gives "message 0x0007".
std::string MessageName(UINT msg) {
  switch (msg) {
    case WM_PAINT:
      return "WM_PAINT";
    case WM_COMMAND:
      return "WM_COMMAND";
    case WM_INITDIALOG:
      return "WM_INITDIALOG";
    case WM_KEYDOWN:
      return "WM_KEYDOWN";
    case WM_CHAR:
      return "WM_CHAR";
    case WM_LBUTTONDOWN:
      return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
      return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN:
      return "WM_RBUTTONDOWN";
    case WM_MOUSEMOVE:
      return "WM_MOUSEMOVE";
    case WM_MOUSEWHEEL:
      return "WM_MOUSEWHEEL";
    case WM_VSCROLL:
      return "WM_VSCROLL";
    case WM_HSCROLL:
      return "WM_HSCROLL";
    case WM_SIZE:
      return "WM_SIZE";
    case WM_TIMER:
      return "WM_TIMER";
    default:
      break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "message 0x%04X", msg);
  return text;
}

}  // namespace

Window::~Window() {
  Release();
}

void Window::Adopt(HWND hwnd, bool dialog) {
  hwnd_ = hwnd;
  dialog_ = dialog;
  SetWindowLongPtrA(hwnd, SlotOf(dialog), reinterpret_cast<LONG_PTR>(this));
}

void Window::Release() {
  // Clears the slot only if it still holds this object, so a window since adopted by another
  // object keeps that one.
  if (hwnd_ && ObjectOf(hwnd_, dialog_) == this) SetWindowLongPtrA(hwnd_, SlotOf(dialog_), 0);
  hwnd_ = nullptr;
}

Window* Window::ObjectOf(HWND hwnd, bool dialog) {
  return reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, SlotOf(dialog)));
}

LRESULT Window::DefaultProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT Window::Deliver(Window* self, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool* handled) {
  *handled = false;
  // If HandleMessage throws, *handled stays false, so the caller falls back to default processing
  // for that message.
  const LRESULT result = Guard(hwnd, msg, self->Kind(), 0, [&]() -> LRESULT {
    bool done = false;
    const LRESULT r = self->HandleMessage(msg, wp, lp, done);
    *handled = done;
    return r;
  });
  // Done after the handler so the object still sees WM_NCDESTROY; hwnd_ is cleared only if the
  // object is still tied to this window.
  if (msg == WM_NCDESTROY) {
    // The last message: from here on neither knows the other.
    SetWindowLongPtrA(hwnd, SlotOf(self->dialog_), 0);
    if (self->hwnd_ == hwnd) self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT Window::Route(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                      LRESULT (*unattached)(HWND, UINT, WPARAM, LPARAM)) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lp);
    // lpCreateParams is the last argument of CreateWindowEx; when it is null the window stays
    // unattached and its messages go to unattached.
    if (auto* self = static_cast<Window*>(create->lpCreateParams)) self->Adopt(hwnd, false);
  }
  if (Window* self = ObjectOf(hwnd, false)) {
    bool handled = false;
    const LRESULT result = Deliver(self, hwnd, msg, wp, lp, &handled);
    if (handled) return result;
    // Messages the object leaves unhandled go straight to DefWindowProcA, not to the unattached
    // procedure.
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return Guard(hwnd, msg, "window", 0, [&] { return unattached(hwnd, msg, wp, lp); });
}

INT_PTR CALLBACK Window::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // lp is the init parameter given to the dialog-creation call; adopting here lets the object
    // see WM_INITDIALOG itself.
    if (auto* self = reinterpret_cast<Window*>(lp)) self->Adopt(hwnd, true);
  }
  Window* self = ObjectOf(hwnd, true);
  // FALSE lets the dialog manager do its default processing, as it does for messages that arrive
  // before WM_INITDIALOG, such as WM_SETFONT.
  if (!self) return FALSE;
  bool handled = false;
  const LRESULT result = Deliver(self, hwnd, msg, wp, lp, &handled);
  return handled ? result : FALSE;
}

std::string ExceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "an exception that is not a standard exception";
}

void Window::ReportEscaped(HWND hwnd, UINT msg, const char* kind,
                           std::exception_ptr error) noexcept {
  // A failed paint would be asked for again at once, and again from inside the report.
  if (msg == WM_PAINT) ValidateRect(hwnd, nullptr);
  try {
    // Called inside try because the error handler may throw; an exception leaving this noexcept
    // function would end the program.
    RaiseFrameworkError(kUnhandledException,
                        UnhandledOperation(kind, MessageName(msg), ExceptionText(error)));
  } catch (...) {
    if (!pending()) pending() = std::current_exception();
  }
}

void RethrowPending() {
  // std::exchange empties the slot before throwing, so each parked exception is thrown once.
  if (std::exception_ptr error = std::exchange(pending(), nullptr)) std::rethrow_exception(error);
}

}  // namespace gui
