// Saving under Windows: the temporary file beside the target, the replacement of an old
// workbook, and a target that another program holds open.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "automation_driver.h"
#include "win_test_paths.h"

namespace wbtest {
namespace {

// Lists the names of the entries in dir, without "." and "..", in the order the system gives them;
// the list is empty if dir cannot be listed. The tests compare it with the target alone to show
// that no temporary file stayed beside it.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string n = found.cFileName;
    if (n != "." && n != "..") out.push_back(n);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return out;
}

// Reads the whole file as raw bytes; a file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Saves a fresh book whose cell (1, 1) holds text, through SaveAs on path; the outcome goes to
// result for the caller to check.
void SaveText(const std::string& path, const char* text, automation::CallResult* result) {
  Book b(1);
  Put(Cell(b.sheet, 1, 1), "Value", T(text));
  *result = Try(b.book, "SaveAs", automation::CallKind::kMethod, {T(path)});
}

TEST(WorkbookSaveWindows, ReplacesTheOldFileAndLeavesNoTemporaryFile) {
  TempDir dir("wbsave");
  const std::string file = dir.path() + "\\Matrix.xls";
  automation::CallResult r;
  SaveText(file, "first", &r);
  ASSERT_TRUE(r.ok()) << r.description();
  const std::string first = ReadFile(file);
  // Compares only the first eight bytes, given with an explicit length, against a fixed prefix.
  EXPECT_EQ(first.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  SaveText(file, "second one", &r);
  ASSERT_TRUE(r.ok()) << r.description();
  const std::string second = ReadFile(file);
  // The second save must reach the file itself, so its text is found among the bytes.
  EXPECT_NE(second.find("second one"), std::string::npos);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Matrix.xls"});
}

TEST(WorkbookSaveWindows, AFileHeldOpenIsAnErrorAndStaysAsItWas) {
  TempDir dir("wbheld");
  const std::string file = dir.path() + "\\Invoice.xls";
  automation::CallResult r;
  SaveText(file, "old", &r);
  ASSERT_TRUE(r.ok()) << r.description();
  const std::string before = ReadFile(file);
  // Another program has the workbook open without sharing.
  HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SaveText(file, "new", &r);
  // Closed before the checks: with a sharing mode of 0, the handle would make ReadFile below fail
  // to open the file.
  CloseHandle(held);
  EXPECT_EQ(r.status, automation::kException);
  EXPECT_NE(r.description().find("Invoice.xls"), std::string::npos) << r.description();
  // A sharing violation, named as such, not a plain "access denied".
  EXPECT_NE(r.description().find("in use by another program"), std::string::npos)
      << r.description();
  // The system error code appears in parentheses in the description.
  EXPECT_NE(r.description().find("(32)"), std::string::npos) << r.description();
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Invoice.xls"});

  // A target in a directory that does not exist fails too, and creates nothing in dir.
  SaveText(dir.path() + "\\missing\\x.xls", "x", &r);
  EXPECT_EQ(r.status, automation::kException);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Invoice.xls"});
}

// A read-only workbook is not replaced: the save is refused, the old file and its
// read-only mark stay, and no temporary file is left.
TEST(WorkbookSaveWindows, AReadOnlyWorkbookIsRefusedAndKeptWithItsMark) {
  TempDir dir("wbro");
  const std::string file = dir.path() + "\\Matrix.xls";
  automation::CallResult r;
  SaveText(file, "old", &r);
  ASSERT_TRUE(r.ok()) << r.description();
  const std::string before = ReadFile(file);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
  SaveText(file, "new", &r);
  // Read before the mark is cleared; clearing it right after leaves the file writable whatever the
  // checks find.
  const DWORD attributes = GetFileAttributesA(file.c_str());
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(r.status, automation::kException);
  EXPECT_NE(r.description().find("Matrix.xls\" is read-only"), std::string::npos)
      << r.description();
  EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Matrix.xls"});
}

}  // namespace
}  // namespace wbtest
