// Window: the base of the framework's windows and dialogs.
//
// - The object is stored in its window as the window is made: dialogs running DialogProc
//   take it from WM_INITDIALOG's parameter, windows of a class running WindowProc from
//   the creation parameter at WM_NCCREATE (so such windows are made with their object or
//   with none, never from a template control with creation data); an object may also
//   take over a window made without it (Adopt). At WM_NCDESTROY, once the object has
//   seen it, window and object forget each other. Destroying the object first makes the
//   window forget it.
// - Every message reaches HandleMessage through Guard, the one guarded procedure. An
//   exception that escapes a handler is caught there and handed to the error handler as
//   the unrecoverable framework error "Morvex2" 4 (framework_error.h), naming the class,
//   the message and the exception; no exception crosses a Win32 frame. A paint that failed
//   has its region validated first, so it does not come straight back.
//   Should the report itself throw (only a test's end hook does), that exception is kept
//   and thrown again by RethrowPending(), which the framework's message loops call after
//   each message they dispatch, outside every Win32 frame.
// GUI thread only.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace gui {

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND hWnd() const { return hwnd_; }
  // The object stored in a window, null when none.
  static Window* ObjectOf(HWND hwnd, bool dialog = false);

  static LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);  // DefWindowProc

  // A window procedure for a class of the framework's own windows; messages that arrive
  // while the window has no object go to Unattached, guarded as well.
  template <LRESULT (*Unattached)(HWND, UINT, WPARAM, LPARAM) = &DefaultProc>
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return Route(hwnd, msg, wp, lp, Unattached);
  }
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  // The guarded procedure: body's result, or fallback when an exception escaped it.
  template <class Body>
  static LRESULT Guard(HWND hwnd, UINT msg, const char* kind, LRESULT fallback,
                       Body&& body) noexcept {
    try {
      return body();
    } catch (...) {
      ReportEscaped(hwnd, msg, kind, std::current_exception());
      return fallback;
    }
  }

 protected:
  // One message; handled left false hands it to the default processing (DefWindowProc
  // for a window, FALSE for a dialog).
  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) = 0;
  virtual const char* Kind() const = 0;  // the class name, for error texts

  // Stores this object in a window made without it (dialog: a dialog made by the dialog
  // manager through another procedure; else a window of a WindowProc class).
  void Adopt(HWND hwnd, bool dialog = false);
  // Makes the window forget this object (it keeps running with Unattached).
  void Release();

  HWND hwnd_ = nullptr;

 private:
  static LRESULT Route(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                       LRESULT (*unattached)(HWND, UINT, WPARAM, LPARAM));
  static LRESULT Deliver(Window* self, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool* handled);
  static void ReportEscaped(HWND hwnd, UINT msg, const char* kind,
                            std::exception_ptr error) noexcept;

  bool dialog_ = false;
};

// Throws the exception a report left behind, if any (see above).
void RethrowPending();

// The text of an escaped exception: what() for a standard exception, else a general text.
std::string ExceptionText(const std::exception_ptr& error);

}  // namespace gui
