// The real program saving over a workbook that another program holds open without
// sharing, as a spreadsheet program does with the file it shows: the save must fail
// visibly, leave the old workbook byte for byte and leave no temporary file behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tables/table_writer.h"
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

std::vector<std::string> LogLines(const std::vector<char>& log) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : log) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// The lines of a section, from its title to the next empty line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
  std::vector<std::string> out;
  auto at = std::find(lines.begin(), lines.end(), title);
  if (at == lines.end()) return out;
  for (++at; at != lines.end() && !at->empty(); ++at) out.push_back(*at);
  return out;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// The report of an error raised while the product matrix is saved, section by section:
// every level from the worker's frame down to MAIN, the worker's parameters and the
// variables each procedure created, and the classes the run made.
void ExpectExportReport(const std::vector<char>& log) {
  const std::vector<std::string> lines = LogLines(log);
  const std::vector<std::string> stack = Section(lines, "Stack Calls");
  // The title's underline, then the failed call as the library function it is.
  ASSERT_GE(stack.size(), 2u) << "no stack lines";
  EXPECT_EQ(stack[1], "   Called from : OLEAUTO => TOLEAUTO:SAVEAS(0)");
  for (const char* level :
       {"=> SHEETFRAME:FINISH(", "=> DATA1EXC(", "=> (b)EXCEL_1(", "=> EXCEL_1(", "=> MAIN("}) {
    int seen = 0;
    for (const std::string& l : stack) seen += l.find(level) != std::string::npos;
    EXPECT_EQ(seen, 1) << level;
  }
  const std::vector<std::string> variables = Section(lines, "Variables in use ");
  auto block = [&](const std::string& procedure) {
    std::vector<std::string> out;
    auto at = std::find(variables.begin(), variables.end(), "   " + procedure);
    if (at == variables.end()) return out;
    for (++at; at != variables.end() && at->rfind("     ", 0) == 0; ++at) out.push_back(*at);
    return out;
  };
  const std::vector<std::string> worker = block("DATA1EXC");
  ASSERT_GE(worker.size(), 6u);
  EXPECT_EQ(worker[0], "     Param   1:    O    Class: TMETER");
  EXPECT_EQ(worker[1].rfind("     Param   2:    N    ", 0), 0u) << worker[1];
  EXPECT_EQ(worker[2], "     Param   3:    O    Class: TSAY");
  EXPECT_EQ(worker[3].rfind("     Param   4:    L    ", 0), 0u) << worker[3];
  EXPECT_EQ(worker[4].rfind("     Local   1:    N    ", 0), 0u) << worker[4];  // NPOS
  EXPECT_NE(worker[5].find("Matrix.xls"), std::string::npos) << worker[5];     // CFOUND
  const std::vector<std::string> entry = block("EXCEL_1");
  ASSERT_EQ(entry.size(), 2u);
  EXPECT_EQ(entry[1], "     Local   2:    O    Class: TCLIPBOARD");
  const std::vector<std::string> main = block("MAIN");
  EXPECT_TRUE(HasLineStarting(main, "     Local  ") &&
              std::find_if(main.begin(), main.end(), [](const std::string& l) {
                return l.find("Class: TXBROWSE") != std::string::npos;
              }) != main.end());
  EXPECT_NE(std::find_if(main.begin(), main.end(),
                         [](const std::string& l) {
                           return l.find("Class: TXBRWCOLUMN") != std::string::npos;
                         }),
            main.end());
  const std::vector<std::string> classes = Section(lines, "Classes in use :");
  for (const char* name : {"TFONT", "TDIALOG", "TBUTTON", "TXBROWSE", "TXBRWCOLUMN", "TCLIPBOARD",
                           "TMETER", "TOLEAUTO", "ERROR"}) {
    int seen = 0;
    for (const std::string& l : classes) seen += l.size() > 7 && l.substr(7) == name;
    EXPECT_EQ(seen, 1) << name;
  }
}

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
  // The cause is named: the workbook is in use (a sharing violation).
  EXPECT_NE(texts.find("in use by another program"), std::string::npos) << texts;
  EXPECT_NE(texts.find("(32)"), std::string::npos) << texts;
  // The failure is logged beside the program, not in the working directory.
  EXPECT_TRUE(Exists(program_dir.path() + "\\ERROR_1.log"));
  EXPECT_FALSE(Exists(work_dir.path() + "\\ERROR_1.log"));
  ExpectExportReport(ReadAll(program_dir.path() + "\\ERROR_1.log"));
}

// An error raised while the column browser paints: its PRODUCT.DBF lacks INV_DATE,
// which only the grid's "Date" column reads. The report lists the field read, the cell
// closure, the grid's paint method and MAIN.
TEST(ProgramReport, AnErrorWhileTheGridPaintsListsThePaintAndTheClosure) {
  TempDir program_dir("paint_prog");
  TempDir work_dir("paint_work");
  const std::string exe = program_dir.path() + "\\xlsamples.exe";
  ASSERT_TRUE(CopyFileA(UnixToWindowsPath(XLSAMPLES_EXE).c_str(), exe.c_str(), FALSE));
  CopyTablesInto(work_dir.path());
  tables::TableSpec spec;
  spec.fields = {{"ID_NR", 'N', 5, 0},
                 {"CUSTOMER", 'C', 30, 0},
                 {"PRODUCT", 'C', 15, 0},
                 {"INVOICE", 'C', 10, 0},
                 {"VALUE", 'N', 10, 2}};
  tables::TableWriter writer(spec);
  ASSERT_TRUE(
      writer.Append({xb::Value::Number(1, 0), xb::Value::Text("Kay"), xb::Value::Text("Program 01"),
                     xb::Value::Text("R-1"), xb::Value::Number(12.5, 2)}));
  ASSERT_EQ(writer.Write(work_dir.path() + "\\PRODUCT.DBF"), "");

  const std::string log_path = program_dir.path() + "\\ERROR_1.log";
  {
    RunningProgram program(exe, work_dir.path());
    ASSERT_TRUE(program.started());
    // The report is stored before the dialog shows; the program ends with the test.
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow(kErrorTitle) != nullptr; }, 60000))
        << "no error dialog";
  }
  const std::vector<std::string> lines = LogLines(ReadAll(log_path));
  const std::vector<std::string> stack = Section(lines, "Stack Calls");
  ASSERT_GE(stack.size(), 5u) << "too few stack lines";
  EXPECT_EQ(stack[1], "   Called from : DBFCDX => FIELDGET(0)");
  EXPECT_EQ(stack[2].rfind("   Called from : column_browser.cc => (b)MAIN(", 0), 0u) << stack[2];
  EXPECT_EQ(stack[3], "   Called from : MORVEX2 => TXBROWSE:PAINT(0)");
  EXPECT_EQ(stack.back().rfind("   Called from : main.cc => MAIN(", 0), 0u) << stack.back();
  for (const char* level : {"FIELDGET(", "(b)MAIN(", "TXBROWSE:PAINT("}) {
    int seen = 0;
    for (const std::string& l : stack) seen += l.find(level) != std::string::npos;
    EXPECT_EQ(seen, 1) << level;
  }
  const std::vector<std::string> classes = Section(lines, "Classes in use :");
  for (const char* name : {"TFONT", "TDIALOG", "TBUTTON", "TXBROWSE", "TXBRWCOLUMN", "ERROR"}) {
    int seen = 0;
    for (const std::string& l : classes) seen += l.size() > 7 && l.substr(7) == name;
    EXPECT_EQ(seen, 1) << name;
  }
}

}  // namespace
