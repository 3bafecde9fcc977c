// Every file operation of the table engine failing, on the in-memory Env: the error the
// handler sees (code, subcode, OS code, file), and what Retry and Default then do.
#include <new>

#include "memory_fixture.h"
#include "tables/area.h"
#include "tables/cdx_format.h"
#include "tables/memo_file.h"

namespace tables_test {
namespace {

using namespace tables;
using platform::MemoryEnv;
using Op = MemoryEnv::Op;

class FileFaultsTest : public MemoryTableTest {
 protected:
  void SetUp() override {
    MemoryTableTest::SetUp();
    WriteSamples();
  }
};

struct Expected {
  int gen_code;
  int sub_code;
  int os_code;
  const char* file;
};

// Goes to the first record of the current table with a memo text; returns the text.
std::string GoToFirstNotes() {
  for (GoTop(); !Eof(); Skip(1)) {
    std::string notes = FieldValue("NOTES").text();
    if (!notes.empty()) return notes;
  }
  return {};
}

void ExpectError(const xb::Error& e, const Expected& x, const std::string& dir, const char* name) {
  EXPECT_EQ(e.gen_code, x.gen_code) << name;
  EXPECT_EQ(e.sub_code.number(), x.sub_code) << name;
  EXPECT_EQ(e.os_code, x.os_code) << name;
  EXPECT_EQ(e.file_name, dir + "/" + x.file) << name;
  EXPECT_TRUE(e.can_retry) << name;
  EXPECT_TRUE(e.can_default) << name;
}

// Faults while a table opens: one error; Retry tries the file again and the table
// opens whole; Default leaves the area empty.
TEST_F(FileFaultsTest, OpeningATableAndItsMemoFile) {
  struct Case {
    const char* name;
    MemoryEnv::Fault fault;
    Expected error;
  } cases[] = {
      {"table open refused", {Op::kOpen, "PRODUCT1.DBF", 5}, {21, 1001, 5, "PRODUCT1.DBF"}},
      {"table missing", {Op::kOpen, "PRODUCT1.DBF", 2}, {21, 1001, 2, "PRODUCT1.DBF"}},
      {"table held", {Op::kOpen, "PRODUCT1.DBF", 32}, {21, 1001, 32, "PRODUCT1.DBF"}},
      {"table short read", {Op::kRead, "PRODUCT1.DBF", 30}, {32, 1012, 0, "PRODUCT1.DBF"}},
      {"memo open refused", {Op::kOpen, "PRODUCT1.FPT", 5}, {21, 1001, 5, "PRODUCT1.FPT"}},
      {"memo short read", {Op::kRead, "PRODUCT1.FPT", 30}, {32, 1012, 0, "PRODUCT1.FPT"}},
  };
  for (bool retry : {true, false}) {
    for (const auto& c : cases) {
      env_.ClearFaults();
      env_.Inject(c.fault);
      recorder_.errors.clear();
      recorder_.answers = {xb::Value::Logical(retry)};
      EXPECT_EQ(Open("PRODUCT1.DBF"), retry) << c.name;
      ASSERT_EQ(recorder_.errors.size(), 1u) << c.name;
      ExpectError(recorder_.errors[0], c.error, dir_, c.name);
      EXPECT_EQ(IsOpen(), retry) << c.name;
      if (retry) {
        EXPECT_EQ(RecCount(), 60) << c.name;
        EXPECT_FALSE(GoToFirstNotes().empty()) << c.name;
      }
      CloseAll();
    }
  }
}

// The production index: an existing file that cannot be opened raises 20/1006 (Default:
// the table opens without orders); one that cannot be read whole is set aside quietly;
// both are rebuilt by the next tag.
TEST_F(FileFaultsTest, OpeningTheProductionIndex) {
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  CreateSampleTags();
  CloseAll();
  struct Case {
    const char* name;
    MemoryEnv::Fault fault;
    std::vector<xb::Value> answers;
    size_t errors;
    int orders;
  } cases[] = {
      {"open refused, retry", {Op::kOpen, "PRODUCT.cdx", 5}, {xb::Value::Logical(true)}, 1, 3},
      {"open refused, default", {Op::kOpen, "PRODUCT.cdx", 5}, {}, 1, 0},
      {"held exclusively", {Op::kOpen, "PRODUCT.cdx", 32}, {}, 1, 0},
      {"short read", {Op::kRead, "PRODUCT.cdx", 30}, {}, 0, 0},
  };
  for (const auto& c : cases) {
    env_.ClearFaults();
    env_.Inject(c.fault);
    recorder_.errors.clear();
    recorder_.answers.assign(c.answers.begin(), c.answers.end());
    ASSERT_TRUE(Open("PRODUCT.DBF")) << c.name;
    ASSERT_EQ(recorder_.errors.size(), c.errors) << c.name;
    if (c.errors)
      ExpectError(recorder_.errors[0], {20, 1006, c.fault.code, "PRODUCT.cdx"}, dir_, c.name);
    EXPECT_EQ(OrderCount(), c.orders) << c.name;
    CreateSampleTags();  // the start-up rebuild mends it
    EXPECT_EQ(OrderCount(), 3) << c.name;
    EXPECT_EQ(recorder_.errors.size(), c.errors) << c.name;
    CloseAll();
  }
}

// Faults while a tag is written: the file is created, written and cut under the rebuild
// lock. Retry writes it again and gives a valid index; Default leaves the tag out.
TEST_F(FileFaultsTest, WritingTheIndex) {
  struct Case {
    const char* name;
    MemoryEnv::Fault fault;
    Expected error;
  } cases[] = {
      {"create refused", {Op::kOpen, "PRODUCT.cdx", 5}, {20, 1006, 5, "PRODUCT.cdx"}},
      {"short write", {Op::kWrite, "PRODUCT.cdx", 29}, {24, 1011, 29, "PRODUCT.cdx"}},
      {"cut refused", {Op::kTruncate, "PRODUCT.cdx", 5}, {24, 1011, 5, "PRODUCT.cdx"}},
      {"lock refused", {Op::kLock, "PRODUCT.cdx", 5}, {41, 1038, 5, "PRODUCT.cdx"}},
  };
  for (bool retry : {true, false}) {
    for (const auto& c : cases) {
      env_.Remove(Path("PRODUCT.cdx"));
      env_.ClearFaults();
      env_.Inject(c.fault);
      ASSERT_TRUE(Open("PRODUCT.DBF"));
      recorder_.errors.clear();
      recorder_.answers = {xb::Value::Logical(retry)};
      EXPECT_EQ(CreateOrder("", "EXCEL1", "STR(ID_NR)", KeyStr("ID_NR")), retry) << c.name;
      ASSERT_EQ(recorder_.errors.size(), 1u) << c.name;
      ExpectError(recorder_.errors[0], c.error, dir_, c.name);
      EXPECT_EQ(OrderCount(), retry ? 1 : 0) << c.name;
      CloseAll();
      if (!retry) continue;
      CdxFile cdx;
      ASSERT_EQ(ParseCdx(env_.Bytes(Path("PRODUCT.cdx")), cdx).message(), "") << c.name;
      ASSERT_EQ(cdx.tags.size(), 1u) << c.name;
      std::vector<uint32_t> recnos;
      EXPECT_EQ(TagRecords(cdx, cdx.tags[0], 320, recnos).message(), "") << c.name;
      EXPECT_EQ(recnos.size(), 320u) << c.name;
    }
  }
}

// A full disk while the index is written: a clear write error with the OS code, and the
// half-written file is set aside at the next open and rebuilt.
TEST_F(FileFaultsTest, DiskFullWhileTheIndexIsWritten) {
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  int64_t stored = 0;
  for (const auto& p : env_.Paths()) stored += int64_t(env_.Bytes(p).size());
  env_.SetCapacity(stored + 2048);
  EXPECT_FALSE(CreateOrder("", "EXCEL1", "STR(ID_NR)", KeyStr("ID_NR")));
  ASSERT_EQ(recorder_.errors.size(), 1u);
  ExpectError(recorder_.errors[0], {24, 1011, 112, "PRODUCT.cdx"}, dir_, "disk full");
  EXPECT_EQ(OrderCount(), 0);
  CloseAll();
  env_.SetCapacity(-1);
  recorder_.errors.clear();
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  EXPECT_EQ(OrderCount(), 0);
  CreateSampleTags();
  EXPECT_EQ(OrderCount(), 3);
  EXPECT_TRUE(recorder_.errors.empty());
}

// A memo error that is retried reads the memo file again: another program mended it.
TEST_F(FileFaultsTest, ARetriedMemoErrorReadsTheFileAgain) {
  const std::string fpt = Path("PRODUCT1.FPT");
  const std::vector<uint8_t> whole = env_.Bytes(fpt);
  ASSERT_TRUE(Open("PRODUCT1.DBF"));
  const std::string notes = GoToFirstNotes();
  ASSERT_FALSE(notes.empty());
  const auto header_end = whole.begin() + long(fpt_layout::kHeaderSize);
  env_.SetBytes(fpt, std::vector<uint8_t>(whole.begin(), header_end));  // cut after the header
  Refresh();                                                            // drops the cached blocks
  int raised = 0;
  xb::SetErrorHandler([&](xb::Error& e) {
    ++raised;
    EXPECT_EQ(e.gen_code, 32);
    EXPECT_EQ(e.file_name, fpt);
    env_.SetBytes(fpt, whole);  // mended meanwhile
    return xb::Value::Logical(true);
  });
  EXPECT_EQ(FieldValue("NOTES").text(), notes);
  EXPECT_EQ(raised, 1);
}

// Memory running out while a tag is built: 11 "Memory low" through the handler, not an
// end of the process. Default leaves the tag out (and the index unlocked); Retry builds
// it again.
TEST_F(FileFaultsTest, MemoryRunningOutWhileATagIsBuilt) {
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  CreateSampleTags();
  int fail_on = 100;  // the key of the 100th record cannot get its memory
  KeyFunction key = [&, inner = KeyStr("ID_NR")]() {
    if (!Eof() && --fail_on == 0) throw std::bad_alloc();
    return inner();
  };
  SetOrder(2);
  GoTop();
  Skip(7);
  const long recno = RecNo();
  EXPECT_FALSE(CreateOrder("", "EXCEL1", "STR(ID_NR)", key));
  ASSERT_EQ(recorder_.errors.size(), 1u);
  EXPECT_EQ(recorder_.errors[0].gen_code, 11);
  EXPECT_EQ(recorder_.errors[0].description.text(), "Memory low");
  EXPECT_EQ(recorder_.errors[0].file_name, Path("PRODUCT.cdx"));
  EXPECT_EQ(CurrentOrder(), 2);  // the area is where it was
  EXPECT_EQ(RecNo(), recno);
  EXPECT_EQ(OrderTagName(1, 1), "EXCEL1");  // the old tag is kept
  fail_on = 100;
  recorder_.answers = {xb::Value::Logical(true)};
  EXPECT_TRUE(CreateOrder("", "EXCEL1", "STR(ID_NR)", key));  // the retry goes through
  EXPECT_EQ(recorder_.errors.size(), 2u);
  EXPECT_EQ(OrderTagName(1, 3), "EXCEL1");
  EXPECT_EQ(KeyCount(), 320);
}

// The table writer (generator, tests) reports its file faults as texts.
TEST_F(FileFaultsTest, TheTableWriterReportsFileFaults) {
  TableSpec spec;
  spec.fields = {{"NAME", 'C', 10, 0}};
  TableWriter w(spec);
  w.Append({xb::Value::Text("x")});
  env_.Inject({Op::kOpen, "W.DBF", 5});
  EXPECT_EQ(w.Write(Path("W.DBF")), "cannot create " + Path("W.DBF"));
  env_.Inject({Op::kWrite, "W.DBF", 112});
  EXPECT_EQ(w.Write(Path("W.DBF")), "cannot write " + Path("W.DBF"));
  EXPECT_EQ(w.Write(Path("W.DBF")), "");
  EXPECT_EQ(env_.Bytes(Path("W.DBF")), w.TableImage());
}

}  // namespace
}  // namespace tables_test
