// Drives the running program from another process, for the scripted session of
// `make run` (scripts/session.sh). One command per call; the exit code says whether it
// worked (0) or timed out (1); 2 is a usage error.
//   session_driver wait-window TITLE [ms]      until a visible window has this title
//   session_driver wait-gone TITLE [ms]        until no window has this title
//   session_driver press TITLE ID              clicks button ID of that window
//   session_driver click TITLE ID X Y          left click at client X, Y of control ID
//   session_driver answer-box TITLE [ms]       answers a message box with this title (OK)
//   session_driver texts TITLE                 prints the texts of that window's controls,
//                                              one a line (a message box's text included)
//   session_driver press-and-hold TITLE ID METER BAR PERCENT [ms]
//                                              presses button ID of TITLE with its thread
//                                              held, lets the thread go on in steps until
//                                              the progress dialog METER shows and its bar
//                                              BAR has moved (to PERCENT) short of the end,
//                                              and leaves the thread suspended there
//   session_driver press-frozen TITLE BAR ID   clicks button ID of the frozen dialog, lets
//                                              it go on and proves, by asking the bar, that
//                                              the click was taken while the run was going
//   session_driver resume TITLE                lets the frozen dialog's thread go on
//   session_driver repaint-held TITLE ID METER BAR
//                                              with the run held (press-and-hold): has
//                                              control ID of TITLE repainted, letting the
//                                              thread go on in steps until it has, and holds
//                                              it again
//   session_driver rect TITLE ID               prints the screen rectangle of control ID's
//                                              client area: left top width height
// Exit code 3 of these: the run ended before the state was reached or the press taken.
//   session_driver close TITLE                 asks that window to close (WM_CLOSE)
//   session_driver time-export TITLE METER [ms] [keys]
//       presses "&Create Excel-Sheet" (button 20) of TITLE, by a click message or, with
//       "keys", by Alt+C typed into the focused main window as a person does, and prints
//       the seconds from the press until the progress window METER has come and gone
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HWND Visible(const char* title) {
  HWND hwnd = FindWindowA(nullptr, title);
  return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

bool WaitFor(bool (*done)(const char*), const char* title, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done(title)) {
    if (GetTickCount() - start > ms) return false;
    Sleep(5);
  }
  return true;
}

// Controls' texts, so that scripts can tell apart boxes that share a title.
BOOL CALLBACK PrintText(HWND child, LPARAM) {
  // WM_GETTEXT rather than GetWindowText, which does not ask windows of other processes.
  char text[1024] = {0};
  DWORD_PTR length = 0;
  if (SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 2000, &length) &&
      length > 0)
    std::printf("%s\n", text);
  return TRUE;
}

// The position and the high end of a progress bar of another process; false when the
// window is gone or does not answer.
bool BarState(HWND bar, long* position, long* total) {
  DWORD_PTR pos = 0, high = 0;
  if (!SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos)) return false;
  if (!SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &high))
    return false;
  *position = static_cast<long>(pos);
  *total = static_cast<long>(high);
  return true;
}

// The thread that runs a window of another process, opened for suspending.
HANDLE WindowThread(HWND window) {
  const DWORD id = GetWindowThreadProcessId(window, nullptr);
  return id ? OpenThread(THREAD_SUSPEND_RESUME, FALSE, id) : nullptr;
}

// Presses a button of a window whose thread is held, then lets the thread go on in steps
// and looks at it between them, while it stands still: first until the progress dialog
// shows, then, a question to its bar a step (answered at the run's next message pass),
// until the bar has moved (at least to the given per cent) and is short of the end. The
// thread is left suspended there. However fast the run is, it cannot get past a state
// unseen, so nothing here depends on the machine's speed. Exit 3: the run ended first.
int PressAndHold(HWND main, int press_id, const char* meter_title, int bar_id, int percent,
                 DWORD ms) {
  HWND button = GetDlgItem(main, press_id);
  HANDLE thread = WindowThread(main);
  if (!button || !thread) return 1;
  if (SuspendThread(thread) == static_cast<DWORD>(-1)) return 1;
  auto let_go = [&](int code) {
    while (ResumeThread(thread) > 1) {
    }
    CloseHandle(thread);
    return code;
  };
  PostMessageA(button, BM_CLICK, 0, 0);
  const DWORD start = GetTickCount();
  HWND meter = nullptr;
  while (!(meter = Visible(meter_title))) {
    if (GetTickCount() - start > ms) return let_go(1);
    ResumeThread(thread);
    SwitchToThread();
    SuspendThread(thread);
  }
  if (GetWindowThreadProcessId(meter, nullptr) != GetWindowThreadProcessId(main, nullptr)) {
    std::fprintf(stderr, "the progress dialog runs in another thread\n");
    return let_go(1);
  }
  HWND bar = GetDlgItem(meter, bar_id);
  if (!bar) return let_go(1);
  long position = 0, total = 0;
  for (;;) {
    ResumeThread(thread);
    const bool answered = BarState(bar, &position, &total);
    SuspendThread(thread);
    if (!answered || (total > 1 && position >= total - 1)) return let_go(3);
    if (position >= 1 && static_cast<long long>(position) * 100 >= 1LL * percent * total) break;
    if (GetTickCount() - start > ms) return let_go(1);
  }
  CloseHandle(thread);
  std::printf("frozen at %ld of %ld\n", position, total);
  std::fflush(stdout);
  return 0;
}

// Asks a held program to repaint one of its controls during the run: invalidates the
// control, then lets the thread go on a message pass at a time (a question to the meter's
// bar each) until the control's update region is empty, that is, it has painted, and holds
// the thread again. Exit 3: the run ended first.
int RepaintHeld(HWND control, HWND meter, int bar_id) {
  HWND bar = GetDlgItem(meter, bar_id);
  HANDLE thread = WindowThread(meter);
  if (!bar || !thread) return 1;
  InvalidateRect(control, nullptr, TRUE);
  long position = 0, total = 0;
  for (int step = 0; GetUpdateRect(control, nullptr, FALSE); ++step) {
    if (step > 1000) {
      CloseHandle(thread);
      return 1;
    }
    ResumeThread(thread);
    const bool answered = BarState(bar, &position, &total);
    SuspendThread(thread);
    if (!answered || (total > 1 && position >= total - 1)) {
      while (ResumeThread(thread) > 1) {
      }
      CloseHandle(thread);
      return 3;
    }
  }
  CloseHandle(thread);
  std::printf("repainted at %ld of %ld\n", position, total);
  std::fflush(stdout);
  return 0;
}

// Posts a click to a button of a frozen progress dialog, lets its thread go on, and asks
// the bar again. The question is a sent message, taken in the same round of the thread's
// message processing as the posted click or in a later one; a position short of the end
// in the answer proves that the click was taken while the run was going, so its cancel
// flag will be seen at the end of the current group. Exit 3: not proven.
int PressFrozen(HWND window, int bar_id, int button_id) {
  HWND bar = GetDlgItem(window, bar_id);
  HWND button = GetDlgItem(window, button_id);
  HANDLE thread = WindowThread(window);
  if (!bar || !button || !thread) return 1;
  PostMessageA(button, BM_CLICK, 0, 0);
  while (ResumeThread(thread) > 1) {
  }
  CloseHandle(thread);
  long position = 0, total = 0;
  if (!BarState(bar, &position, &total) || position >= total - 1) return 3;
  std::printf("pressed, run still at %ld of %ld\n", position, total);
  std::fflush(stdout);
  return 0;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

void TypeAltC() {
  INPUT keys[4] = {};
  const WORD codes[4] = {VK_MENU, 'C', 'C', VK_MENU};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
}

// The press, then the progress window's coming and going; polled often, so the figure
// is late by a few milliseconds at most.
int TimeExport(HWND window, const char* meter, DWORD ms, bool keys) {
  HWND button = GetDlgItem(window, 20);
  if (!button) return 1;
  LARGE_INTEGER start, end;
  if (keys) {
    SetForegroundWindow(window);
    Sleep(200);  // the window system hands over the focus
  }
  QueryPerformanceCounter(&start);
  if (keys) {
    TypeAltC();
  } else {
    PostMessageA(button, BM_CLICK, 0, 0);
  }
  const DWORD begun = GetTickCount();
  while (!Visible(meter)) {
    if (GetTickCount() - begun > ms) return 1;
    Sleep(1);
  }
  while (FindWindowA(nullptr, meter) != nullptr) {
    if (GetTickCount() - begun > ms) return 1;
    Sleep(2);
  }
  QueryPerformanceCounter(&end);
  std::printf("%.6f\n", Seconds(start, end));
  std::fflush(stdout);
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: session_driver wait-window|wait-gone|press|press-and-hold|press-frozen|resume|\n"
      "repaint-held|rect|close|time-export|click|answer-box|texts ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const char* title = argv[2];
  const DWORD ms = argc > 3 && command.rfind("wait", 0) == 0 ? std::atoi(argv[3]) : 30000;
  if (command == "wait-window")
    return WaitFor([](const char* t) { return Visible(t) != nullptr; }, title, ms) ? 0 : 1;
  if (command == "wait-gone")
    return WaitFor([](const char* t) { return FindWindowA(nullptr, t) == nullptr; }, title, ms) ? 0
                                                                                                : 1;
  if (command == "answer-box") {
    const DWORD wait = argc > 3 ? std::atoi(argv[3]) : 30000;
    if (!WaitFor([](const char* t) { return Visible(t) != nullptr; }, title, wait)) return 1;
    PostMessageA(Visible(title), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  // The others wait a little for their window, as a busy machine may show it late.
  const DWORD wait = 10000;
  if (command != "resume" && command != "press-frozen" &&
      !WaitFor([](const char* t) { return Visible(t) != nullptr; }, title, wait))
    return 1;
  HWND window = Visible(title);
  if (!window) return 1;
  if (command == "time-export" && argc >= 4) {
    const DWORD limit = argc > 4 ? std::atoi(argv[4]) : 600000;
    const bool keys = argc > 5 && std::string(argv[5]) == "keys";
    return TimeExport(window, argv[3], limit, keys);
  }
  if (command == "texts") {
    EnumChildWindows(window, PrintText, 0);
    std::fflush(stdout);
    return 0;
  }
  if (command == "close") {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == "press" && argc == 4) {
    // A dialog can be found while it is still being made: wait for the button as well.
    const int id = std::atoi(argv[3]);
    HWND button = nullptr;
    for (const DWORD start = GetTickCount(); GetTickCount() - start <= wait; Sleep(5)) {
      window = Visible(title);
      button = window ? GetDlgItem(window, id) : nullptr;
      if (button && IsWindowVisible(button)) break;
      button = nullptr;
    }
    if (!button) return 1;
    PostMessageA(button, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "press-and-hold" && argc >= 7)
    return PressAndHold(window, std::atoi(argv[3]), argv[4], std::atoi(argv[5]), std::atoi(argv[6]),
                        argc > 7 ? std::atoi(argv[7]) : 60000);
  if (command == "resume") {
    HANDLE thread = WindowThread(window);
    if (!thread) return 1;
    while (ResumeThread(thread) > 1) {
    }
    CloseHandle(thread);
    return 0;
  }
  if (command == "repaint-held" && argc == 6) {
    HWND control = GetDlgItem(window, std::atoi(argv[3]));
    HWND meter = Visible(argv[4]);
    if (!control || !meter) return 1;
    return RepaintHeld(control, meter, std::atoi(argv[5]));
  }
  if (command == "rect" && argc == 4) {
    HWND control = GetDlgItem(window, std::atoi(argv[3]));
    RECT r{};
    if (!control || !GetClientRect(control, &r)) return 1;
    POINT at{0, 0};
    ClientToScreen(control, &at);
    std::printf("%ld %ld %ld %ld\n", at.x, at.y, r.right, r.bottom);
    std::fflush(stdout);
    return 0;
  }
  if (command == "press-frozen" && argc == 5)
    return PressFrozen(window, std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "click" && argc == 6) {
    HWND control = GetDlgItem(window, std::atoi(argv[3]));
    if (!control) return 1;
    const LPARAM at = MAKELPARAM(std::atoi(argv[4]), std::atoi(argv[5]));
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(control, WM_LBUTTONUP, 0, at);
    return 0;
  }
  return Usage();
}
