// Drives the running program from another process, for the scripted session of
// `make run` (scripts/session.sh). One command per call; the exit code says whether it
// worked (0) or timed out (1); 2 is a usage error.
//   session_driver wait-window TITLE [ms]      until a visible window has this title
//   session_driver wait-gone TITLE [ms]        until no window has this title
//   session_driver press TITLE ID [TITLE2 ID2 [ms]]
//                                              clicks button ID of that window; then, when
//                                              given, waits for window TITLE2 (polling every
//                                              millisecond) and clicks its button ID2 at
//                                              once (Cancel the moment a run shows)
//   session_driver click TITLE ID X Y          left click at client X, Y of control ID
//   session_driver answer-box TITLE [ms]       answers a message box with this title (OK)
//   session_driver texts TITLE                 prints the texts of that window's controls,
//                                              one a line (a message box's text included)
//   session_driver time-export TITLE METER [ms] [keys]
//       presses "&Create Excel-Sheet" (button 20) of TITLE, by a click message or, with
//       "keys", by Alt+C typed into the focused main window as a person does, and prints
//       the seconds from the press until the progress window METER has come and gone
#include <windows.h>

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
    Sleep(50);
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
  std::fprintf(stderr,
               "usage: session_driver "
               "wait-window|wait-gone|press|click|answer-box|texts|time-export ...\n");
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
  HWND window = Visible(title);
  if (!window) return 1;
  if (command == "texts") {
    EnumChildWindows(window, PrintText, 0);
    std::fflush(stdout);
    return 0;
  }
  if (command == "time-export" && argc >= 4) {
    const DWORD limit = argc > 4 ? std::atoi(argv[4]) : 600000;
    const bool keys = argc > 5 && std::string(argv[5]) == "keys";
    return TimeExport(window, argv[3], limit, keys);
  }
  if (command == "press" && (argc == 4 || argc == 6 || argc == 7)) {
    HWND button = GetDlgItem(window, std::atoi(argv[3]));
    if (!button) return 1;
    PostMessageA(button, BM_CLICK, 0, 0);
    if (argc == 4) return 0;
    const DWORD limit = argc > 6 ? std::atoi(argv[6]) : 30000;
    const DWORD begun = GetTickCount();
    HWND shown = nullptr;
    while ((shown = Visible(argv[4])) == nullptr) {
      if (GetTickCount() - begun > limit) return 1;
      Sleep(1);
    }
    HWND then = GetDlgItem(shown, std::atoi(argv[5]));
    if (!then) return 1;
    PostMessageA(then, BM_CLICK, 0, 0);
    return 0;
  }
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
