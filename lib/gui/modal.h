// The one modal loop and the one centring routine of the framework's dialogs.
//   RunModalLoop: gets and dispatches this thread's messages until done() holds or the
//     dialog is gone. Each message goes first to take (which may claim it), then to the
//     dialog manager's keys of the dialog, else it is translated and dispatched. A quit
//     message ends the loop and is put back for the loop outside. After each message an
//     exception left by an error report is thrown on (RethrowPending, window.h).
//   CenteredOrigin: the top-left corner of a window of that size centred in the work area.
//   CenterWindow: moves a window there, keeping its size.
#pragma once

#include <windows.h>

#include <functional>

namespace gui {

void RunModalLoop(HWND dialog, const std::function<bool()>& done,
                  const std::function<bool(const MSG&)>& take = {});

POINT CenteredOrigin(int width, int height);
void CenterWindow(HWND hwnd);

}  // namespace gui
