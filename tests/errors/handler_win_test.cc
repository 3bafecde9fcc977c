// The installed handler under Wine, in-process: report, log file in the program
// directory, the dialog, and the answer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "dialog_driver.h"
#include "errors/log_files.h"
#include "errors/win/errorsys.h"
#include "errors/win/notepad.h"
#include "errors/win/windows_sources.h"
#include "quit_trap.h"
#include "runtime/call_chain.h"
#include "runtime/error.h"

namespace {

// Deletes numbers 1 to 11, one past the ten the rotation uses, so that ERROR_1.log read later can
// only come from this test's report; a missing file just makes DeleteFileA fail, and that result
// is ignored.
void RemoveLogs(const std::string& dir) {
  for (int n = 1; n <= 11; ++n) DeleteFileA(errors::LogFilePath(dir, n).c_str());
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the report's CR LF pairs and its final byte as written; a missing file gives
  // an empty string, which the test's ASSERT_FALSE catches.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Raises an open error from inside a procedure frame named OPEN_TABLES, with retry and default
// both allowed, and returns whatever answer the current handler gives; the test expects the first
// stack line to name this file and that procedure.
xb::Answer OpenMissingTable() {
  XB_PROC("OPEN_TABLES");
  XB_LINE();
  xb::Error e = xb::Error::Generic(xb::kErrOpen, "DBFCDX", 1001);
  e.os_code = 2;
  e.file_name = "PRODUCT.DBF";
  e.can_retry = e.can_default = true;
  return xb::Raise(e);
}

class InstalledHandler : public ::testing::Test {
 protected:
  // The old handler is saved and cleared before ERRORSYS() runs, so previous_ holds what was
  // current before the test and the destructor can put it back.
  InstalledHandler() : dir_(errors::ErrorProgramDirectory()) {
    RemoveLogs(dir_);
    previous_ = xb::SetErrorHandler({});
    errors::ERRORSYS();
  }
  ~InstalledHandler() override {
    xb::SetErrorHandler(previous_);
    RemoveLogs(dir_);
  }
  std::string dir_;
  xb::ErrorHandler previous_;
  // Records the texts of alerts and turns a quit into a QuitTrap exception, so the test can check
  // the Stop box and the exit code without the test run ending.
  QuitAndAlertCatcher catcher_;
};

TEST_F(InstalledHandler, DefaultAnswersAfterTheLogIsWritten) {
  errors_test::DialogState s;
  std::vector<std::string> commands;
  // Records Notepad command lines instead of starting a process; the previous hook goes back in
  // once the error has been answered.
  auto old = errors::SetNotepadHook([&](const std::string& c) { commands.push_back(c); });
  // The dialog is driven from a thread timer started by the dialog hook.
  static errors_test::DialogState* state = &s;
  // A timer procedure by name: a lambda does not convert to the 32-bit calling convention.
  struct Timer {
    // The timer is killed first so it fires only once; the dialog is read before any click, so the
    // state reflects it as first shown.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      HWND dialog = FindWindowA(nullptr, "Error-Message");
      if (!dialog) return;
      *state = errors_test::ReadDialog(dialog);
      // SendMessage is synchronous, so the open-file command is recorded before Default is posted;
      // posting Default lets the dialog's own message loop end the dialog after Tick returns.
      SendMessageA(GetDlgItem(dialog, errors::kIdOpenFile), BM_CLICK, 0, 0);
      PostMessageA(GetDlgItem(dialog, errors::kIdDefault), BM_CLICK, 0, 0);
    }
  };
  // The 30 ms timer fires from the message loop that runs while the dialog is up, which is why the
  // dialog can be found and clicked from Tick.
  auto hook = errors::SetErrorDialogHook([](HWND) { SetTimer(nullptr, 0, 30, Timer::Tick); });
  const xb::Answer answer = OpenMissingTable();
  errors::SetErrorDialogHook(hook);
  errors::SetNotepadHook(old);
  EXPECT_EQ(answer.resolution, xb::Resolution::kDefault);
  const std::string log = ReadAll(errors::LogFilePath(dir_, 1));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), 26);
  EXPECT_NE(log.find("   Error description : (DOS Error 2) DBFCDX/1001  Open error: PRODUCT.DBF"),
            std::string::npos);
  // The version line's form, not one system's figures.
  EXPECT_TRUE(std::regex_search(
      log, std::regex("\r\n   Windows-version: [0-9]+\\.[0-9]+, Stand [0-9]+( [^\r\n]*)?\r\n")))
      << log;
  // The bits suffix must match this test's own pointer width, 8 bytes giving " (64 bits)".
  EXPECT_NE(log.find(sizeof(void*) == 8 ? " (64 bits)\r\n" : " (32 bits)\r\n"), std::string::npos);
  // No text in the log names ERRORDIALOG.
  EXPECT_EQ(log.find("ERRORDIALOG"), std::string::npos);
  ASSERT_FALSE(s.list_items.empty());
  EXPECT_EQ(s.list_items[0].rfind("   Called from : handler_win_test.cc => OPEN_TABLES(", 0), 0u)
      << s.list_items[0];
  // The open-file button's label carries the name of the log just written.
  EXPECT_EQ(FindControl(s, errors::kIdOpenFile)->text, "ERROR_1.log - Open file");
  EXPECT_EQ(commands, std::vector<std::string>{errors::NotepadCommandLine(
                          errors::SystemNotepadPath(), errors::LogFilePath(dir_, 1))});
  // The fallback is current now: the next error shows the Stop box and ends the run.
  try {
    // The same error a second time must not return: the QuitTrap catch below is the only way out,
    // with exit code 1 and exactly one alert.
    OpenMissingTable();
    FAIL() << "the fallback returned";
  } catch (const QuitTrap& q) {
    EXPECT_EQ(q.exit_code, 1);
  }
  ASSERT_EQ(catcher_.alerts.size(), 1u);
  EXPECT_EQ(catcher_.alerts[0].rfind("Stop|(DOS Error 2) DBFCDX/1001  Open error: PRODUCT.DBF"
                                     " from Errorsys, Line :",
                                     0),
            0u)
      << catcher_.alerts[0];
}

}  // namespace
