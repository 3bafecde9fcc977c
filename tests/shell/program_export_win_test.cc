// The real program saving over a workbook that another program holds open without
// sharing, as a spreadsheet program does with the file it shows: the save must fail
// visibly, leave the old workbook byte for byte and leave no temporary file behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win_test_paths.h"

namespace {

constexpr char kMainTitle[] = "Create EXCEl-Sheets with Morvex2 ( Update : 4 )";
constexpr char kMeterTitle[] = "Total : 320 EXCEL-Products will be created ...";
constexpr char kErrorTitle[] = "Error-Message";
constexpr int kCreateButton = 20;
constexpr int kQuitButton = 110;

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HWND VisibleWindow(const char* title) {
  HWND hwnd = FindWindowA(nullptr, title);
  return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

template <typename Done>
bool WaitUntil(Done done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

bool Press(const char* title, int id) {
  HWND window = VisibleWindow(title);
  HWND button = window ? GetDlgItem(window, id) : nullptr;
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The texts of a window's controls, asked with WM_GETTEXT (the window is another
// process's).
std::string ControlTexts(HWND window) {
  std::string all;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char text[1024] = {0};
    DWORD_PTR length = 0;
    if (SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, &length))
      all += std::string(text, length) + "\n";
  }
  return all;
}

std::vector<std::string> FilesMatching(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

// The program started in a working directory; ended at the latest when the test ends.
class RunningProgram {
 public:
  RunningProgram(const std::string& exe, const std::string& work_dir) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string command = "\"" + exe + "\"";
    started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              work_dir.c_str(), &si, &pi_) != 0;
  }
  ~RunningProgram() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(pi_.hProcess, 99);
      WaitForSingleObject(pi_.hProcess, 10000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool started() const { return started_; }
  // The exit code, or 0xFFFFFFFF when the program is still running after ms.
  DWORD ExitCode(DWORD ms) {
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0)
      GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

TEST(ProgramExport, WorkbookHeldOpenWithoutSharingIsKeptAndNoTemporaryFileIsLeft) {
  TempDir program_dir("export_prog");
  TempDir work_dir("export_work");
  const std::string exe = program_dir.path() + "\\xlsamples.exe";
  const std::string workbook = program_dir.path() + "\\Matrix.xls";
  ASSERT_TRUE(CopyFileA(UnixToWindowsPath(XLSAMPLES_EXE).c_str(), exe.c_str(), FALSE));
  CopyTablesInto(work_dir.path());
  RunningProgram program(exe, work_dir.path());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(WaitUntil([] { return VisibleWindow(kMainTitle) != nullptr; }, 60000))
      << "the main dialog did not appear";

  // A first run writes the product matrix (the sample chosen at start).
  ASSERT_TRUE(Press(kMainTitle, kCreateButton));
  ASSERT_TRUE(WaitUntil([&] { return Exists(workbook); }, 60000)) << "no first workbook";
  ASSERT_TRUE(WaitUntil([] { return FindWindowA(nullptr, kMeterTitle) == nullptr; }, 60000));
  const std::vector<char> before = ReadAll(workbook);
  ASSERT_GT(before.size(), 512u);

  HANDLE held = CreateFileA(workbook.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Press(kMainTitle, kCreateButton));
  const bool error_shown = WaitUntil([] { return VisibleWindow(kErrorTitle) != nullptr; }, 60000);
  const std::string texts = error_shown ? ControlTexts(VisibleWindow(kErrorTitle)) : "";
  if (error_shown) Press(kErrorTitle, kQuitButton);
  const DWORD code = program.ExitCode(30000);
  CloseHandle(held);

  ASSERT_TRUE(error_shown) << "the failed save showed no error dialog";
  EXPECT_NE(texts.find("SAVEAS"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Matrix.xls"), std::string::npos) << texts;
  EXPECT_EQ(code, 1u) << "Quit after a failed save ends the program with exit code 1";
  EXPECT_EQ(ReadAll(workbook), before) << "the old workbook was changed";
  EXPECT_EQ(FilesMatching(program_dir.path() + "\\~xl*"), std::vector<std::string>{});
  EXPECT_EQ(FilesMatching(program_dir.path() + "\\*.tmp"), std::vector<std::string>{});
  // The failure is logged beside the program, not in the working directory.
  EXPECT_TRUE(Exists(program_dir.path() + "\\ERROR_1.log"));
  EXPECT_FALSE(Exists(work_dir.path() + "\\ERROR_1.log"));
}

}  // namespace
