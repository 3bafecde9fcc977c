// The rotation of ERROR_1.log .. ERROR_10.log in the program directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "errors/log_files.h"
#include "platform/memory_env.h"
#include "runtime/error.h"
#include "runtime/sequence.h"

namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the XXXXXX in the writable array in place and creates the directory; each
// TempDir removes its whole tree when destroyed, so every case starts empty.
struct TempDir {
  fs::path path;
  TempDir() {
    char pattern[] = "/tmp/xb_errlog_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string str() const { return path.string(); }
  // Creates or overwrites a file; the default body "old" lets a test tell old files from new
  // reports.
  void Touch(const std::string& name, const std::string& body = "old") const {
    std::ofstream(path / name, std::ios::binary) << body;
  }
  // A set, so comparisons ignore the order in which the directory is listed.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
    return names;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

std::set<std::string> LogNames(std::initializer_list<int> numbers) {
  std::set<std::string> names;
  for (int n : numbers) names.insert(errors::LogFileName(n));
  return names;
}

// Ends with CR LF, like the reports the end-of-file byte is appended after.
const std::string kReport = "Application\r\n==========\r\n";

TEST(LogFiles, NamesHaveNoLeadingZeros) {
  // 4 gives ERROR_4.log, not ERROR_04.log, and the path is the directory, a slash and the name.
  EXPECT_EQ(errors::LogFileName(1), "ERROR_1.log");
  EXPECT_EQ(errors::LogFileName(10), "ERROR_10.log");
  EXPECT_EQ(errors::LogFilePath("/p/q", 4), "/p/q/ERROR_4.log");
}

// Each case lists the numbers already present, the number the report must take, and the full set
// of log names afterwards.
TEST(LogFiles, FirstFreeNumberIsWritten) {
  const struct {
    const char* name;
    std::initializer_list<int> present;
    int expected;
    std::initializer_list<int> after;
  } cases[] = {
      {"empty directory", {}, 1, {1}},
      {"1 to 3 present", {1, 2, 3}, 4, {1, 2, 3, 4}},
      {"a gap is filled first", {1, 2, 3, 5, 6, 7, 8, 9, 10}, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"only 10 present", {10}, 1, {1, 10}},
      {"all ten present: wrap-around", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, {1}},
  };
  // StoreReport takes the lowest number missing from 1 to 10: with {1,2,3,5,...,10} it writes 4.
  // Only when all ten exist are they all removed and 1 written, which leaves {1}.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (int n : c.present) dir.Touch(errors::LogFileName(n));
    const errors::LogResult r = errors::StoreReport(dir.str(), kReport);
    EXPECT_EQ(r.name, errors::LogFileName(c.expected));
    EXPECT_EQ(r.path, errors::LogFilePath(dir.str(), c.expected));
    EXPECT_TRUE(r.written);
    EXPECT_EQ(dir.Names(), LogNames(c.after));
    // The file holds the report and one extra byte, 0x1A.
    EXPECT_EQ(dir.Read(r.name), kReport + '\x1A');
  }
}

TEST(LogFiles, AfterAWrapTheNextGoesToTwo) {
  TempDir dir;
  for (int n = 1; n <= 10; ++n) dir.Touch(errors::LogFileName(n));
  // After the wrap only ERROR_1.log exists, so the lowest free number on the next call is 2.
  EXPECT_EQ(errors::StoreReport(dir.str(), kReport).name, "ERROR_1.log");
  EXPECT_EQ(errors::StoreReport(dir.str(), kReport).name, "ERROR_2.log");
  EXPECT_EQ(dir.Names(), LogNames({1, 2}));
}

TEST(LogFiles, EndsWithByte26AfterTheLastCrLf) {
  TempDir dir;
  std::string report;
  // 300 numbered lines plus a line with bytes above 127 check that a long, non-ASCII report is
  // stored unchanged, with exactly one byte appended.
  for (int i = 0; i < 300; ++i) report += "line " + std::to_string(i) + "\r\n";
  report +=
      "Gr\xF6\xDF"
      "e\r\n";
  errors::StoreReport(dir.str(), report);
  const std::string written = dir.Read("ERROR_1.log");
  ASSERT_EQ(written.size(), report.size() + 1);
  EXPECT_EQ(written.substr(0, report.size()), report);
  EXPECT_EQ(written.back(), 26);
}

TEST(LogFiles, OtherDirectoriesAndNumbersAreUntouched) {
  TempDir program;
  TempDir working;
  // The working directory holds a full set including 11, and every one of those files must still
  // read "keep" after the 25 reports.
  for (int n = 1; n <= 11; ++n) working.Touch(errors::LogFileName(n), "keep");
  for (int n = 1; n <= 10; ++n) program.Touch(errors::LogFileName(n));
  program.Touch("ERROR_11.log", "eleven");
  program.Touch("error_1.log.bak", "other");
  // Traced: report 1 finds 1..10 and wraps to 1, reports 2 to 10 take 2..10, report 11 wraps to 1,
  // reports 12 to 20 take 2..10, report 21 wraps to 1, and reports 22 to 25 take 2..5.
  // ERROR_11.log and error_1.log.bak are neither counted nor removed.
  for (int i = 0; i < 25; ++i) errors::StoreReport(program.str(), kReport);
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(working.Read(errors::LogFileName(n)), "keep");
  // 25 reports after a full set: a wrap, ten, a wrap, ten, then four more.
  std::set<std::string> expected = LogNames({1, 2, 3, 4, 5});
  expected.insert("ERROR_11.log");
  expected.insert("error_1.log.bak");
  EXPECT_EQ(program.Names(), expected);
  EXPECT_EQ(program.Read("ERROR_11.log"), "eleven");
}

TEST(LogFiles, AnUnwritableDirectoryIsReportedAsNotWritten) {
  TempDir dir;
  const std::string missing = dir.str() + "/no/such/dir";
  // The number is still chosen from what the missing directory holds, giving 1, but nothing is
  // created and written is false.
  const errors::LogResult r = errors::StoreReport(missing, kReport);
  EXPECT_EQ(r.name, "ERROR_1.log");
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(fs::exists(r.path));
}

// File operations that raise a run-time error at a chosen call.
struct RaisingFiles : errors::LogFileSystem {
  // raise_at is the 1-based call that raises; 0 never raises, because calls is incremented before
  // the comparison and so is never 0 there.
  int raise_at;
  int calls = 0;
  std::vector<std::string> log;
  explicit RaisingFiles(int at) : raise_at(at) {}
  // Each operation is logged before it may raise, so the log's length shows how far StoreReport
  // got.
  void Step(const std::string& what) {
    log.push_back(what);
    if (++calls == raise_at) {
      xb::Error e = xb::Error::Generic(xb::kErrWrite, "BASE", 1);
      xb::Raise(e);
    }
  }
  // Always reports the file as present, so every store sees a full set: ten existence tests, ten
  // removals, then the write of ERROR_1.log.
  bool Exists(const std::string& p) override {
    Step("exists " + fs::path(p).filename().string());
    return true;
  }
  void Remove(const std::string& p) override { Step("remove " + fs::path(p).filename().string()); }
  bool Write(const std::string& p, const std::string&) override {
    Step("write " + fs::path(p).filename().string());
    return true;
  }
};

// The log files go through the Env: its faults show as "not written", and the slot of
// a file that could not be written stays free for the next report.
TEST(LogFiles, FileFaultsOnTheEnvAreReportedAsNotWritten) {
  // StoreReport without a file-system argument goes through the current Env, set here and reset at
  // the end of the test.
  platform::MemoryEnv env;
  platform::SetCurrentEnv(&env);
  using Op = platform::MemoryEnv::Op;
  struct Case {
    const char* name;
    platform::MemoryEnv::Fault fault;
  } cases[] = {
      {"create refused", {Op::kOpen, "ERROR_1.log", 5}},
      {"disk full", {Op::kWrite, "ERROR_1.log", 112}},
  };
  for (const auto& c : cases) {
    // Each fault hits ERROR_1.log, on open or on write; whatever is left is removed after each
    // case, so the next case and the final store find slot 1 free.
    env.Inject(c.fault);
    errors::LogResult r = errors::StoreReport("prog", "report\r\n");
    EXPECT_FALSE(r.written) << c.name;
    EXPECT_EQ(r.name, "ERROR_1.log") << c.name;
    env.Remove("prog/ERROR_1.log");
  }
  errors::LogResult r = errors::StoreReport("prog", "report\r\n");
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.path, "prog/ERROR_1.log");
  EXPECT_EQ(env.Bytes("prog/ERROR_1.log").back(), 26);
  // Slot 1 is taken now, so the next report goes to 2.
  EXPECT_EQ(errors::StoreReport("prog", "again\r\n").name, "ERROR_2.log");
  platform::SetCurrentEnv(nullptr);
}

TEST(LogFiles, ARunTimeErrorBreaksOutOfTheStepSilently) {
  int outer_calls = 0;
  // Counts any call, so the later check shows this handler saw only the error raised after the
  // loop.
  xb::ErrorHandler before = xb::SetErrorHandler([&](xb::Error&) -> xb::Value {
    ++outer_calls;
    return xb::Value::Logical(false);
  });
  const struct {
    int raise_at;
    size_t steps;
    const char* name;
    bool written;
  } cases[] = {
      {1, 1, "", false},               // on the first existence test
      {15, 15, "", false},             // while removing the ten
      {21, 21, "ERROR_1.log", false},  // during the write itself
      {0, 21, "ERROR_1.log", true},    // no error: ten tests, ten removals, one write
  };
  // Raising at call 15 hits the fifth removal, since calls 1 to 10 are existence tests; the name
  // is still empty there and is set only once the write has started (case 21).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raise_at);
    RaisingFiles files(c.raise_at);
    const errors::LogResult r = errors::StoreReport("/nowhere", kReport, files);
    EXPECT_EQ(files.log.size(), c.steps);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.written, c.written);
    // Whatever sequence StoreReport enters is left again on each path, error or not.
    EXPECT_FALSE(xb::InSequence());
  }
  RaisingFiles files(0);
  errors::StoreReport("/nowhere", kReport, files);
  EXPECT_EQ(files.log.back(), "write ERROR_1.log");
  // Index 10 is the eleventh call, the first removal, and index 19 the tenth removal.
  EXPECT_EQ(files.log[10], "remove ERROR_1.log");
  EXPECT_EQ(files.log[19], "remove ERROR_10.log");
  // The handler current before the step is current again, and was never asked.
  xb::Error e = xb::Error::Generic(xb::kErrWrite, "BASE", 1);
  e.can_default = true;
  // If the handler installed here was not current again after the steps, outer_calls would not be
  // exactly 1.
  xb::Raise(e);
  EXPECT_EQ(outer_calls, 1);
  xb::SetErrorHandler(before);
}

}  // namespace
