// The one modal loop and the one centring routine of the framework's dialogs.
//   RunModalLoop: gets and dispatches this thread's messages until done() holds or the
//     dialog is gone. Each message goes first to take (which may claim it), then to the
//     dialog manager's keys of the dialog, else it is translated and dispatched. A quit
//     message ends the loop and is put back for the loop outside. After each message an
//     exception left by an error report is thrown on (RethrowPending, window.h).
//   TakeInput: a modal dialog that has just appeared takes the mouse and the keyboard: the
//     window holding the mouse capture (a grid in its scroll bar's tracking, a pressed
//     header) is told to cancel that mode and the capture is released, so that a click on
//     the dialog reaches it; the dialog becomes the foreground window.
//   CenteredOrigin: the top-left corner of a window of that size centred in the work area.
//   CenterWindow: moves a window there, keeping its size.
#pragma once

#include <windows.h>

#include <functional>

namespace gui {

void RunModalLoop(HWND dialog, const std::function<bool()>& done,
                  const std::function<bool(const MSG&)>& take = {});

void TakeInput(HWND dialog);

POINT CenteredOrigin(int width, int height);
void CenterWindow(HWND hwnd);

}  // namespace gui
