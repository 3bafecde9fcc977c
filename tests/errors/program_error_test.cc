// The real program under Wine, started where PRODUCT.DBF is missing: the error dialog,
// Quit, Default and the Stop box that follows it, and the log opened in the system's
// Notepad.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "errors/win/error_dialog.h"
#include "win_test_paths.h"

namespace {

// Filled by the watcher thread and read after it is joined; -1 means the button was not found or
// the dialog was never measured.
struct Seen {
  std::atomic<bool> dialog{false};
  int retry_left = -1, quit_left = -1, default_left = -1;
  std::string stop_text;
};

// Maps the button's screen rectangle, as two POINTs, into the dialog's client coordinates and
// halves the left edge: a button 26 pixels in gives 13. A missing control gives -1.
int LeftInUnits(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) return -1;
  RECT r;
  GetWindowRect(button, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r.left / 2;
}

// Binary mode keeps CR LF and the final byte, so log.back() sees the last byte as written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program; the watcher answers the error dialog with `button`, then any Stop box.
DWORD RunWithoutTable(int button, Seen& seen, TempDir& program_dir, TempDir& work_dir) {
  // The program is copied into its own directory and run with a different working directory, so
  // the tests can tell which of the two the log goes to.
  const std::string exe = program_dir.path() + "\\xlsamples.exe";
  EXPECT_TRUE(CopyFileA(UnixToWindowsPath(XLSAMPLES_EXE).c_str(), exe.c_str(), FALSE));
  std::atomic<bool> stop{false};
  // Polls up to 600 times with 100 ms sleeps, about the 60 s given to RunAndWait; the stop flag
  // ends the loop once the program has ended.
  std::thread watcher([&] {
    bool answered = false;
    for (int i = 0; i < 600 && !stop; ++i, Sleep(100)) {
      // Shown, the dialog has its controls in place.
      HWND dialog = FindWindowA(nullptr, "Error-Message");
      // Visible: set up, its controls in place.
      if (dialog && !answered && IsWindowVisible(dialog) && GetDlgItem(dialog, errors::kIdQuit)) {
        seen.dialog = true;
        seen.retry_left = LeftInUnits(dialog, errors::kIdRetry);
        seen.quit_left = LeftInUnits(dialog, errors::kIdQuit);
        seen.default_left = LeftInUnits(dialog, errors::kIdDefault);
        // Posted rather than sent, so the watcher does not block on the program's thread; answered
        // stops a second click on the same dialog.
        PostMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
        answered = true;
        continue;
      }
      HWND box = FindWindowA("#32770", "Stop");
      // The Stop box is looked for only after the dialog has been answered; its text is read
      // before OK is posted, and the watcher then ends.
      if (box && answered) {
        char text[1024] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        seen.stop_text = text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
      }
    }
  });
  // Its result is the value the tests compare with exit code 1; the watcher is told to stop and
  // joined before Seen is read.
  const DWORD code = RunAndWait("\"" + exe + "\"", work_dir.path(), 60000);
  stop = true;
  watcher.join();
  return code;
}

TEST(ProgramError, QuitEndsWithExitCodeOneAndTheLogInTheProgramDirectory) {
  TempDir program_dir("errprog");
  TempDir work_dir("errwork");
  Seen seen;
  const DWORD code = RunWithoutTable(errors::kIdQuit, seen, program_dir, work_dir);
  ASSERT_TRUE(seen.dialog) << "no error dialog";
  // Left edges in halved client pixels: Retry at 13, Quit at 75, Default at 135.
  EXPECT_EQ(seen.retry_left, 13);
  EXPECT_EQ(seen.quit_left, 75);
  EXPECT_EQ(seen.default_left, 135);
  EXPECT_EQ(code, 1u);
  const std::string log = ReadAll(program_dir.path() + "\\ERROR_1.log");
  EXPECT_NE(log.find("   Error description : (DOS Error 2) DBFCDX/1001  Open error: PRODUCT.DBF"),
            std::string::npos)
      << log.substr(0, 600);
  EXPECT_NE(log.find("\r\nStack Calls\r\n"), std::string::npos);
  EXPECT_NE(log.find("=> MAIN("), std::string::npos);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), 26);
  // No log may appear in the working directory, only in the program's own.
  EXPECT_EQ(GetFileAttributesA((work_dir.path() + "\\ERROR_1.log").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST(ProgramError, DefaultLeavesTheTableUnopenedThenTheStopBoxEndsTheRun) {
  TempDir program_dir("errprog2");
  TempDir work_dir("errwork2");
  Seen seen;
  const DWORD code = RunWithoutTable(errors::kIdDefault, seen, program_dir, work_dir);
  ASSERT_TRUE(seen.dialog) << "no error dialog";
  EXPECT_NE(seen.stop_text.find(" from Errorsys, Line :"), std::string::npos)
      << "Stop box text: " << seen.stop_text;
  EXPECT_EQ(code, 1u);
  // Only one log: the Stop box after Default adds no ERROR_2.log.
  EXPECT_NE(GetFileAttributesA((program_dir.path() + "\\ERROR_1.log").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((program_dir.path() + "\\ERROR_2.log").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

// The cast to unsigned char keeps bytes above 127 valid for tolower; paths are lowered because the
// image name's case can differ from GetSystemDirectoryA's.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Goes from the window to its process id, then to the full image path with the limited query
// right; any failure gives an empty string, and the handle is closed before returning.
std::string ImageOfWindow(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  char image[MAX_PATH * 4] = {};
  DWORD size = sizeof image;
  const bool ok = QueryFullProcessImageNameA(process, 0, image, &size);
  CloseHandle(process);
  return ok ? std::string(image, size) : std::string();
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A Notepad.exe planted in the program directory and in the working directory is not
// what the open-file button starts: the system's own Notepad opens the log.
TEST(ProgramError, OpenFileStartsTheSystemNotepadNotAPlantedOne) {
  TempDir program_dir("errnote");
  TempDir work_dir("errnotew");
  const std::string exe = program_dir.path() + "\\xlsamples.exe";
  ASSERT_TRUE(CopyFileA(UnixToWindowsPath(XLSAMPLES_EXE).c_str(), exe.c_str(), FALSE));
  const std::string planted = UnixToWindowsPath(PLANTED_NOTEPAD_EXE);
  // A copy of the planted program goes into both directories as Notepad.exe, next to the program
  // and in its working directory.
  for (const std::string* dir : {&program_dir.path(), &work_dir.path()}) {
    ASSERT_TRUE(CopyFileA(planted.c_str(), (*dir + "\\Notepad.exe").c_str(), FALSE));
  }
  char system_dir[MAX_PATH] = {};
  GetSystemDirectoryA(system_dir, MAX_PATH);
  const std::string system_notepad = std::string(system_dir) + "\\notepad.exe";

  std::string notepad_image, notepad_title;
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    HWND dialog = nullptr;
    // Two phases: until the dialog is visible with its open-file button, dialog stays null and
    // nothing else happens; after the click, each poll looks for a window of class Notepad.
    for (int i = 0; i < 600 && !stop; ++i, Sleep(100)) {
      if (!dialog) {
        dialog = FindWindowA(nullptr, "Error-Message");
        if (dialog && IsWindowVisible(dialog) && GetDlgItem(dialog, errors::kIdOpenFile)) {
          PostMessageA(GetDlgItem(dialog, errors::kIdOpenFile), BM_CLICK, 0, 0);
        } else {
          dialog = nullptr;
        }
        continue;
      }
      HWND notepad = FindWindowA("Notepad", nullptr);
      if (!notepad) continue;
      // Its title names the file once Notepad has loaded it.
      char title[512] = {};
      GetWindowTextA(notepad, title, sizeof title);
      // Title and image are kept from every poll, so a failure message can show the last Notepad
      // seen even if it never loaded the log.
      notepad_title = title;
      notepad_image = ImageOfWindow(notepad);
      if (notepad_title.find("ERROR_1.log") == std::string::npos) continue;
      // Closing Notepad and then pressing Quit lets the program end with exit code 1 within the
      // timeout.
      PostMessageA(notepad, WM_CLOSE, 0, 0);
      PostMessageA(GetDlgItem(dialog, errors::kIdQuit), BM_CLICK, 0, 0);
      return;
    }
  });
  const DWORD code = RunAndWait("\"" + exe + "\"", work_dir.path(), 60000);
  stop = true;
  watcher.join();
  // Closes a Notepad still open if the watcher ran out of time.
  if (HWND left = FindWindowA("Notepad", nullptr)) PostMessageA(left, WM_CLOSE, 0, 0);
  EXPECT_EQ(code, 1u);
  ASSERT_FALSE(notepad_image.empty()) << "no Notepad window was seen";
  EXPECT_EQ(Lower(notepad_image), Lower(system_notepad));
  EXPECT_NE(notepad_title.find("ERROR_1.log"), std::string::npos) << notepad_title;
  // Neither copied program ran, since neither left its marker file.
  EXPECT_FALSE(Exists(program_dir.path() + "\\planted_ran.txt"));
  EXPECT_FALSE(Exists(work_dir.path() + "\\planted_ran.txt"));
}

}  // namespace
