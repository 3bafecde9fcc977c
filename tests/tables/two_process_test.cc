// Two processes on the same tables: both start at the same moment and rebuild the same
// tags, again and again, and the index file is valid afterwards; one appends records
// while the other starts, browses and walks the table as an export does.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "runtime/settings.h"
#include "shell/table_startup.h"
#include "table_fixture.h"
#include "tables/bytes.h"
#include "tables/cdx_format.h"
#include "tables/dbf_format.h"

namespace tables_test {
namespace {

using namespace tables;
namespace D = dbf_layout;  // the table header's offsets

class TwoProcessTest : public TableTest {};

TEST_F(TwoProcessTest, SimultaneousRebuildsLeaveAValidIndex) {
  WriteSamples();
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char x;
      if (read(go[0], &x, 1) != 0) _exit(3);  // wait until the parent closes the pipe
      int failures = 0;
      xb::SetErrorHandler([&](xb::Error& e) {
        std::fprintf(stderr, "child %d: error %d %s %s os %d\n", int(getpid()), e.gen_code,
                     e.description.text().c_str(), e.file_name.c_str(), e.os_code);
        ++failures;
        return xb::Value::Logical(false);
      });
      std::filesystem::current_path(dir_);
      xb::Set(xb::kSetExclusive, xb::Value::Text("OFF"));
      for (int run = 0; run < 8; ++run) {
        shell::OpenSampleTables();
        SelectArea(1);
        if (OrderCount() < 3 || KeyCount() != 320) {
          std::fprintf(stderr, "child %d: %d orders, %ld keys\n", int(getpid()), OrderCount(),
                       KeyCount());
          ++failures;
        }
        CloseAll();
      }
      _exit(failures ? 1 : 0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);  // both children start now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  for (const char* name : {"PRODUCT.cdx", "PRODUCT1.cdx"}) {
    CdxFile cdx;
    ASSERT_EQ(ParseCdx(ReadBytes(Path(name)), cdx).message(), "") << name;
    ASSERT_EQ(cdx.tags.size(), 3u) << name;
    for (const auto& t : cdx.tags) {
      std::vector<uint32_t> recnos;
      EXPECT_EQ(TagRecords(cdx, t, 1000, recnos).message(), "");
      EXPECT_EQ(recnos.size(), std::string(name) == "PRODUCT.cdx" ? 320u : 60u) << t.name;
    }
  }
  // And the program opens them as usual.
  SelectArea(1);
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  EXPECT_EQ(OrderCount(), 3);
  EXPECT_TRUE(recorder_.errors.empty());
}

// Another program appending as table programs commonly do: the record (and the end mark)
// first, then the header's count; every few milliseconds until `stop` is closed. After
// each append it sends the new count down `progress` (dropped when the pipe is full).
// Record r holds the bytes of original record (r - 1) % 320 + 1.
[[noreturn]] void Appender(const std::string& path, int stop, int progress) {
  int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) _exit(3);
  uint8_t head[D::kRecordLength + 2];
  if (pread(fd, head, sizeof head, 0) != ssize_t(sizeof head)) _exit(4);
  const uint32_t header = tables::GetLe16(head + D::kHeaderLength);
  const uint32_t length = tables::GetLe16(head + D::kRecordLength);
  const uint32_t originals = tables::GetLe32(head + D::kRecordCount);
  std::vector<uint8_t> record(length + 1);
  fcntl(progress, F_SETFL, O_NONBLOCK);
  for (;;) {
    struct pollfd p {
      stop, POLLIN, 0
    };
    if (poll(&p, 1, 3) != 0) _exit(0);  // the parent closed its end: done
    uint8_t count_bytes[4];
    if (pread(fd, count_bytes, 4, D::kRecordCount) != 4) _exit(5);
    const uint32_t count = tables::GetLe32(count_bytes);
    const off_t source = off_t(header) + off_t(count % originals) * length;
    if (pread(fd, record.data(), length, source) != ssize_t(length)) _exit(6);
    record[length] = D::kEndOfFile;
    if (pwrite(fd, record.data(), record.size(), off_t(header) + off_t(count) * length) !=
        ssize_t(record.size()))
      _exit(7);
    tables::PutLe32(count_bytes, count + 1);
    if (pwrite(fd, count_bytes, 4, D::kRecordCount) != 4) _exit(8);
    const uint32_t now = count + 1;
    if (write(progress, &now, sizeof now) < 0 && errno != EAGAIN) _exit(9);
  }
}

TEST_F(TwoProcessTest, StartsBrowsingAndExportWalksWhileAnotherProgramAppends) {
  WriteSamples();
  int stop[2], progress[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(progress), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(stop[1]);
    close(progress[0]);
    Appender(Path("PRODUCT.DBF"), stop[0], progress[1]);
  }
  close(stop[0]);
  close(progress[1]);
  std::filesystem::current_path(dir_);
  int good_starts = 0;
  for (int start = 0; start < 20; ++start) {
    recorder_.errors.clear();
    shell::OpenSampleTables();
    SelectArea(1);
    const bool started = recorder_.errors.empty() && OrderCount() == 3 && RecCount() >= 320;
    EXPECT_TRUE(started) << "start " << start << ": " << recorder_.errors.size() << " errors, "
                         << OrderCount() << " orders";
    good_starts += started;
    // Browsing: the grid's moves.
    SetOrder(1);
    GoTop();
    Skip(5);
    GoBottom();
    EXPECT_FALSE(Eof());
    // The export's walk: refresh, count, then every key of the sample's order.
    Refresh();
    const long keys = KeyCount();
    long walked = 0;
    for (GoTop(); !Eof(); Skip(1)) {
      EXPECT_FALSE(FieldValue("CUSTOMER").text().empty());
      ++walked;
    }
    EXPECT_EQ(walked, keys);
    // Records appended after this count appear after the next refresh, with their bytes.
    SetOrder(0);
    Refresh();
    const uint32_t seen = uint32_t(RecCount());
    uint32_t appended = 0;
    while (appended <= seen) ASSERT_EQ(read(progress[0], &appended, sizeof appended), 4);
    Refresh();
    ASSERT_GE(RecCount(), long(appended));
    GoTo(long(appended));
    const xb::Value customer = FieldValue("CUSTOMER"), id = FieldValue("ID_NR");
    GoTo(long((appended - 1) % 320 + 1));
    EXPECT_EQ(FieldValue("CUSTOMER").text(), customer.text()) << appended;
    EXPECT_EQ(FieldValue("ID_NR").number(), id.number()) << appended;
    CloseAll();
  }
  EXPECT_EQ(good_starts, 20);
  close(stop[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(progress[0]);
}

// A second copy of the program starts (rewriting both index files) again and again while
// the first browses: at every refresh point the first reads the new index whole or keeps
// the one it has, so its rows stay complete and in key order, and its order numbers keep
// their tags while the other copy moves them through the file's tag list.
TEST_F(TwoProcessTest, ASecondCopyStartingWhileTheFirstBrowsesKeepsItsRowsRight) {
  WriteSamples();
  std::filesystem::current_path(dir_);
  shell::OpenSampleTables();
  ASSERT_TRUE(recorder_.errors.empty());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int failures = 0;
    xb::SetErrorHandler([&](xb::Error&) {
      ++failures;
      return xb::Value::Logical(false);
    });
    CloseAll();
    for (int run = 0; run < 10; ++run) {
      shell::OpenSampleTables();
      CloseAll();
    }
    _exit(failures ? 1 : 0);
  }
  const std::vector<TagRequest> tags = shell::SampleTagRequests(shell::kProductTags);
  int status = 0, rounds = 0;
  for (bool running = true; running || rounds < 3; ++rounds) {
    running = running && waitpid(pid, &status, WNOHANG) == 0;
    SelectArea(1);
    for (int order = 1; order <= 3; ++order) {
      SetOrder(order);
      long rows = 0;
      std::string previous;
      for (GoTop(); !Eof(); Skip(1), ++rows) {
        const std::string key = tags[size_t(order - 1)].key()->text();
        ASSERT_LE(previous, key) << "order " << order << " row " << rows;
        previous = key;
      }
      ASSERT_EQ(rows, 320) << "order " << order;
      ASSERT_EQ(OrderCount(), 3);
      ASSERT_EQ(OrderTagName(1, order), "EXCEL" + std::to_string(order));
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(TwoProcessTest, ExclusiveHolderMakesOthersFailWithSharingViolation) {
  WriteSamples();
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = Open("PRODUCT.DBF", /*shared=*/false);
    if (write(ready[1], ok ? "1" : "0", 1) != 1) _exit(3);
    char x;
    if (read(done[0], &x, 1) < 0) _exit(4);  // hold the table until the parent is done
    _exit(ok ? 0 : 1);
  }
  char flag = 0;
  ASSERT_EQ(read(ready[0], &flag, 1), 1);
  ASSERT_EQ(flag, '1');
  EXPECT_FALSE(Open("PRODUCT.DBF", true));
  ASSERT_EQ(recorder_.errors.size(), 1u);
  EXPECT_EQ(recorder_.errors[0].gen_code, 21);
  EXPECT_EQ(recorder_.errors[0].os_code, 32);
  EXPECT_FALSE(IsOpen());
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Open("PRODUCT.DBF", true));  // free again once the holder has gone
}

}  // namespace
}  // namespace tables_test
