// Tables other programs write while the engine has them open, on the in-memory Env:
// the page cache against a model over a table much larger than the cache, a file cut
// and grown under the engine, changed records, a rewritten index, a held rebuild lock.
#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "memory_fixture.h"
#include "shell/table_startup.h"
#include "tables/area.h"
#include "tables/bytes.h"
#include "tables/cdx_format.h"
#include "tables/dbf_format.h"

namespace tables_test {
namespace {

using namespace tables;
namespace D = dbf_layout;  // the table header's offsets

// A table of `records` rows of 200 bytes: N (a shuffled number), C keys, a long C pad.
class SharedTableTest : public MemoryTableTest {
 protected:
  static constexpr int kWidth = 180;

  TableSpec Spec() const {
    TableSpec spec;
    spec.fields = {{"NUM", 'N', 7, 0}, {"NAME", 'C', 12, 0}, {"PAD", 'C', kWidth, 0}};
    return spec;
  }
  static int Num(uint32_t i) { return int((i * 7919u) % 100003u); }
  static std::string Name(uint32_t i) {
    return "n" + std::to_string((i * 104729u) % 997u) + (i % 2 ? "A" : "b");
  }
  static std::string Pad(uint32_t i) {
    std::string s = "row " + std::to_string(i + 1);
    s.resize(kWidth, char('a' + i % 26));
    return s;
  }
  void Make(uint32_t records) {
    TableWriter w(Spec());
    for (uint32_t i = 0; i < records; ++i)
      w.Append({xb::Value::Number(Num(i)), xb::Value::Text(Name(i)), xb::Value::Text(Pad(i))});
    ASSERT_EQ(w.Write(Path("BIG.DBF")), "");
  }
  // The record numbers in the order of a key, ties by record number.
  template <typename Key>
  static std::vector<uint32_t> ModelOrder(uint32_t records, Key key) {
    std::vector<uint32_t> order(records);
    std::iota(order.begin(), order.end(), 1u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return key(a - 1) < key(b - 1); });
    return order;
  }
  // The current record is recno of the model: every field as written.
  void ExpectRecord(uint32_t recno, const char* where) {
    ASSERT_EQ(RecNo(), long(recno)) << where;
    const uint32_t i = recno - 1;
    EXPECT_EQ(FieldValue("NUM").number(), Num(i)) << where << " " << recno;
    std::string name = Name(i);
    name.resize(12, ' ');
    EXPECT_EQ(FieldValue("NAME").text(), name) << where << " " << recno;
    EXPECT_EQ(FieldValue("PAD").text(), Pad(i)) << where << " " << recno;
  }
};

TEST_F(SharedTableTest, ATableMuchLargerThanTheCacheWalkedInEveryOrder) {
  const uint32_t n = 60000;  // 12 MB of records against a 4 MiB cache
  Make(n);
  ASSERT_TRUE(Open("BIG.DBF"));
  ASSERT_TRUE(CreateOrder("", "NUM", "STR(NUM)", KeyStr("NUM")));
  ASSERT_TRUE(CreateOrder("", "NAME", "LOWER(NAME)", KeyLower("NAME")));
  const std::vector<std::vector<uint32_t>> orders = {
      ModelOrder(n, [](uint32_t i) { return 0u * i; }),  // record order
      ModelOrder(n, [](uint32_t i) { return Num(i); }),
      ModelOrder(n, [](uint32_t i) { return LowerAscii(Name(i)); }),
  };
  std::mt19937 rnd(7);
  for (int order = 0; order < 3; ++order) {
    SetOrder(order);
    const auto& model = orders[size_t(order)];
    GoTop();
    for (uint32_t k = 0; k < n; k += 1 + k % 5) {  // forward, in varying steps
      ExpectRecord(model[k], "forward");
      Skip(1 + long(k % 5));
    }
    GoBottom();
    for (uint32_t k = n; k-- > n - 2000;) {
      ExpectRecord(model[k], "backward");
      Skip(-1);
    }
    for (int jump = 0; jump < 3000; ++jump) {  // key positions at random
      const uint32_t k = uint32_t(rnd() % n);
      GoToKeyPosition(long(k) + 1);
      ExpectRecord(model[k], "jump");
    }
  }
  // The walk went through the file many times the cache's size, in a bounded cache.
  EXPECT_GT(Current().table_cache.file_reads(), 4 * Current().table_cache.capacity_pages());
  EXPECT_LE(Current().table_cache.resident_pages(), Current().table_cache.capacity_pages());
  EXPECT_LE(Current().table_cache.capacity_pages() * kCachePageSize, kTableCacheBytes);
}

// Another program cuts the file and writes it again, longer: records past the end read
// as empty, nothing crashes; the next refresh point counts what is there.
TEST_F(SharedTableTest, AFileCutAndGrownUnderTheEngine) {
  Make(3000);
  const std::vector<uint8_t> whole = env_.Bytes(Path("BIG.DBF"));
  // Three fields' descriptors and the terminator.
  const uint32_t header = D::kHeaderSize + 3 * D::kDescriptorSize + 1, length = 1 + 7 + 12 + kWidth;
  ASSERT_TRUE(Open("BIG.DBF"));
  ASSERT_TRUE(CreateOrder("", "NUM", "STR(NUM)", KeyStr("NUM")));
  SetOrder(0);
  GoTo(2500);
  ExpectRecord(2500, "before the cut");
  // Cut to 1000 records (the header still says 3000).
  env_.SetBytes(Path("BIG.DBF"),
                std::vector<uint8_t>(whole.begin(), whole.begin() + header + 1000 * length));
  GoTo(2400);  // not a refresh point: the count is still 3000
  EXPECT_EQ(RecNo(), 2400);
  EXPECT_EQ(FieldValue("NUM").number(), 0);
  EXPECT_EQ(FieldValue("PAD").text(), std::string(kWidth, ' '));
  EXPECT_FALSE(Deleted());
  SetOrder(1);  // the tag still holds record numbers past the end
  for (GoToKeyPosition(2990); !Eof(); Skip(1)) FieldValue("NAME");
  SetOrder(0);
  GoBottom();  // a refresh point
  EXPECT_EQ(RecCount(), 1000);
  ExpectRecord(1000, "after the cut");
  // Grown again: all 3000 and 500 more, the header saying 3500.
  TableWriter w(Spec());
  for (uint32_t i = 0; i < 3500; ++i)
    w.Append({xb::Value::Number(Num(i)), xb::Value::Text(Name(i)), xb::Value::Text(Pad(i))});
  env_.SetBytes(Path("BIG.DBF"), w.TableImage());
  GoTop();
  EXPECT_EQ(RecCount(), 3500);
  GoTo(3400);
  ExpectRecord(3400, "after growing");
  EXPECT_TRUE(recorder_.errors.empty());
}

// Records appended by another program (record first, then the header's count) appear
// at the next refresh point, and a changed record shows its new content there.
TEST_F(SharedTableTest, AppendedAndChangedRecordsAppearAtTheNextRefreshPoint) {
  Make(100);
  // Three fields' descriptors and the terminator.
  const uint32_t header = D::kHeaderSize + 3 * D::kDescriptorSize + 1, length = 1 + 7 + 12 + kWidth;
  ASSERT_TRUE(Open("BIG.DBF"));
  GoBottom();
  ExpectRecord(100, "last");
  TableWriter w(Spec());
  for (uint32_t i = 0; i < 102; ++i)
    w.Append({xb::Value::Number(Num(i)), xb::Value::Text(Name(i)), xb::Value::Text(Pad(i))});
  std::vector<uint8_t> grown = w.TableImage();
  std::vector<uint8_t> record_only = grown;
  PutLe32(&record_only[D::kRecordCount], 100);  // the records are there, the count not yet
  record_only.resize(header + 101 * length + length / 2);  // and the second one half
  env_.SetBytes(Path("BIG.DBF"), record_only);
  Skip(1);
  EXPECT_TRUE(Eof());
  Refresh();
  EXPECT_EQ(RecCount(), 100);  // the header decides
  PutLe32(&record_only[D::kRecordCount], 102);
  env_.SetBytes(Path("BIG.DBF"), record_only);
  Refresh();
  EXPECT_EQ(RecCount(), 101);  // a record not completely in the file is not counted
  EXPECT_TRUE(Eof());          // at end of table it stays there
  env_.SetBytes(Path("BIG.DBF"), grown);
  GoBottom();
  EXPECT_EQ(RecCount(), 102);
  ExpectRecord(102, "appended");
  // A changed record: the old content until the next refresh point, then the new one.
  GoTo(50);
  ExpectRecord(50, "before the change");
  std::vector<uint8_t> changed = grown;
  const size_t at = header + 49 * length + 1 + 7;  // NAME of record 50
  std::copy_n("CHANGED     ", 12, changed.begin() + long(at));
  env_.SetBytes(Path("BIG.DBF"), changed);
  Refresh();
  EXPECT_EQ(RecNo(), 50);
  EXPECT_EQ(FieldValue("NAME").text(), "CHANGED     ");
  EXPECT_TRUE(recorder_.errors.empty());
}

// A second copy of the program rebuilds the index file while the first browses: the
// first reads it again, whole, at its next refresh point.
TEST_F(SharedTableTest, AnIndexRewrittenByAnotherProgramIsReadAgain) {
  Make(500);
  SelectArea(1);
  ASSERT_TRUE(Open("BIG.DBF"));
  ASSERT_TRUE(CreateOrder("", "NUM", "STR(NUM)", KeyStr("NUM")));
  SetOrder(1);
  GoTop();
  Skip(10);
  const long recno = RecNo();
  SelectArea(2);  // the other program: the same files, opened shared
  ASSERT_TRUE(Open("BIG.DBF"));
  ASSERT_EQ(OrderCount(), 1);
  ASSERT_TRUE(CreateOrder("", "NAME", "LOWER(NAME)", KeyLower("NAME")));
  ASSERT_TRUE(CreateOrder("", "NUM", "STR(NUM)", KeyStr("NUM")));
  SelectArea(1);
  EXPECT_EQ(OrderCount(), 1);  // not a refresh point yet
  Refresh();
  // The file now lists NAME, NUM; the tag this area had keeps its number.
  ASSERT_EQ(OrderCount(), 2);
  EXPECT_EQ(OrderTagName(1, 1), "NUM");
  EXPECT_EQ(OrderTagName(1, 2), "NAME");
  EXPECT_EQ(CurrentOrder(), 1);
  EXPECT_EQ(RecNo(), recno);  // the same record
  const auto model = ModelOrder(500, [](uint32_t i) { return LowerAscii(Name(i)); });
  SetOrder(2);
  GoTop();
  for (uint32_t k = 0; k < 500; ++k, Skip(1)) ASSERT_EQ(RecNo(), long(model[k])) << k;
  EXPECT_TRUE(recorder_.errors.empty());
}

// Start-up shows how far each tag build has come: from 0 to every record counted.
TEST_F(SharedTableTest, TagBuildsReportTheirProgress) {
  Make(140000);
  ASSERT_TRUE(Open("BIG.DBF"));
  struct Call {
    std::string file, tag;
    uint64_t done, total;
  };
  std::vector<Call> calls;
  SetBuildProgress(
      [&](const std::string& file, const std::string& tag, uint64_t done, uint64_t total) {
        calls.push_back({file, tag, done, total});
      });
  ASSERT_TRUE(CreateOrder("", "num", "STR(NUM)", KeyStr("NUM")));
  SetBuildProgress({});
  ASSERT_TRUE(CreateOrder("", "NAME", "NAME", KeyField("NAME")));  // no calls now
  // From none to all, rising, now and then (not for every record).
  ASSERT_GE(calls.size(), 3u);
  EXPECT_LE(calls.size(), 140000u / 4096);
  EXPECT_EQ(calls.front().done, 0u);
  EXPECT_EQ(calls.back().done, 140000u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].file, Path("BIG.DBF"));
    EXPECT_EQ(calls[i].tag, "NUM");
    EXPECT_EQ(calls[i].total, 140000u);
    if (i) {
      EXPECT_GT(calls[i].done, calls[i - 1].done) << i;
    }
  }
}

// A large table's keys are taken on two threads, each sorting half the records: the
// index written is the one the closures give on one thread, byte for byte; also when
// the file is cut while the keys are taken (the records past the cut read as empty).
TEST_F(SharedTableTest, KeysTakenOnTwoThreadsGiveTheIndexOfOne) {
  const uint32_t n = 130000;
  const uint32_t length = 1 + 7 + 12 + kWidth;
  const uint32_t header = D::kHeaderSize + 3 * D::kDescriptorSize + 1;
  // The same keys through closures of the test's own, which the engine cannot take
  // from the record bytes: those builds stay on one thread.
  auto own = [](KeyFunction key) { return KeyFunction([key] { return key(); }); };
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut while building" : "whole file");
    Make(n);
    const std::vector<uint8_t> whole = env_.Bytes(Path("BIG.DBF"));
    std::vector<uint8_t> index[2];
    for (const bool closures : {false, true}) {
      env_.SetBytes(Path("BIG.DBF"), whole);
      env_.Remove(Path("BIG.cdx"));
      ASSERT_TRUE(Open("BIG.DBF"));
      int reports = 0;
      SetBuildProgress([&](const std::string&, const std::string&, uint64_t, uint64_t) {
        if (cut && ++reports == 2)
          env_.SetBytes(
              Path("BIG.DBF"),
              std::vector<uint8_t>(whole.begin(), whole.begin() + header + 110000 * length));
      });
      const std::vector<TagRequest> requests = {
          {"", "NUM", "STR(NUM)", closures ? own(KeyStr("NUM")) : KeyStr("NUM")},
          {"", "NAME", "LOWER(NAME)+PAD",
           closures ? own(KeyConcat({KeyLower("NAME"), KeyField("PAD")}))
                    : KeyConcat({KeyLower("NAME"), KeyField("PAD")})}};
      ASSERT_TRUE(CreateOrders(requests));
      SetBuildProgress({});
      CloseAll();
      index[closures] = env_.Bytes(Path("BIG.cdx"));
    }
    ASSERT_FALSE(index[0].empty());
    EXPECT_TRUE(index[0] == index[1]);
    // And the order is the model's (on the whole file).
    if (!cut) {
      ASSERT_TRUE(Open("BIG.DBF"));
      SetOrder(1);
      const auto model = ModelOrder(n, [](uint32_t i) { return Num(i); });
      GoTop();
      for (uint32_t k = 0; k < n; k += 997, Skip(997)) ASSERT_EQ(RecNo(), long(model[k])) << k;
      CloseAll();
    }
  }
  EXPECT_TRUE(recorder_.errors.empty());
}

// Points the system's temporary directory somewhere else while it lives (the variables
// the system asks first: TMPDIR, or TMP and TEMP on Windows).
class TemporaryDirectoryAt {
 public:
  explicit TemporaryDirectoryAt(const std::string& dir) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      Put(name, dir.c_str());
    }
  }
  ~TemporaryDirectoryAt() {
    for (const auto& [name, value] : saved_) Put(name, value ? value->c_str() : nullptr);
  }

 private:
#ifdef _WIN32
  static constexpr const char* kNames[] = {"TMP", "TEMP"};
  static void Put(const char* name, const char* value) {
    _putenv_s(name, value ? value : "");
  }
#else
  static constexpr const char* kNames[] = {"TMPDIR"};
  static void Put(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
#endif
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The temporary directory is missing. Keys within the memory budget never go there, on
// two threads too, and the tags are built; keys past it raise the sort's write error
// (24) once for each tag, and those tags are not built.
TEST_F(SharedTableTest, KeysOnlyReachTheTemporaryDirectoryPastTheBudget) {
  Make(130000);
  ASSERT_TRUE(Open("BIG.DBF"));
  {
    TemporaryDirectoryAt missing(Path("no such directory"));
    EXPECT_TRUE(CreateOrders(
        {{"", "NUM", "STR(NUM)", KeyStr("NUM")}, {"", "NAME", "LOWER(NAME)", KeyLower("NAME")}}));
    EXPECT_TRUE(recorder_.errors.empty());
    EXPECT_EQ(OrderCount(), 2);
    // 130,000 keys of 180 and 192 bytes: past the budget.
    EXPECT_FALSE(CreateOrders(
        {{"", "PAD", "PAD", KeyField("PAD")},
         {"", "NAMEPAD", "LOWER(NAME)+PAD", KeyConcat({KeyLower("NAME"), KeyField("PAD")})}}));
  }
  ASSERT_EQ(recorder_.errors.size(), 2u);
  for (const xb::Error& e : recorder_.errors) {
    EXPECT_EQ(e.gen_code, xb::kErrWrite);
    EXPECT_NE(e.description.text().find("temporary file of the key sort"), std::string::npos);
  }
  EXPECT_EQ(OrderCount(), 2);  // the two built before stay
}

// Another program holds the rebuild lock: the wait ends after its bound with 41 "Lock
// Failure" (on the Env's clock, so no real time passes); Retry waits again, Default
// skips this tag's rebuild and keeps the tag that was there.
TEST_F(SharedTableTest, AHeldRebuildLock) {
  WriteSamples();
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  CreateSampleTags();
  ASSERT_EQ(OrderCount(), 3);
  std::unique_ptr<platform::File> holder;
  ASSERT_EQ(env_.Open(Path("PRODUCT.cdx"), platform::OpenMode::kReadWrite, true, &holder), 0);
  ASSERT_EQ(holder->Lock(kRebuildLockOffset, 1, true), 0);

  // Default: the tag is not rebuilt and the old EXCEL2 stays, still in use.
  int64_t start = env_.NowMicros();
  EXPECT_FALSE(CreateOrder("", "EXCEL2", "LOWER(CUSTOMER) + INVOICE ",
                           KeyConcat({KeyLower("CUSTOMER"), KeyField("INVOICE")})));
  ASSERT_EQ(recorder_.errors.size(), 1u);
  const xb::Error& e = recorder_.errors[0];
  EXPECT_EQ(e.gen_code, 41);
  EXPECT_EQ(e.description.text(), "Lock Failure");
  EXPECT_EQ(e.file_name, Path("PRODUCT.cdx"));
  EXPECT_TRUE(e.can_retry && e.can_default);
  EXPECT_GE(env_.NowMicros() - start, kLockWaitMicros);
  EXPECT_LT(env_.NowMicros() - start, kLockWaitMicros + 10 * kLockPollMicros);
  ASSERT_EQ(OrderCount(), 3);
  EXPECT_EQ(OrderTagName(1, 2), "EXCEL2");
  SetOrder(2);
  GoTop();
  EXPECT_EQ(KeyCount(), 320);

  // Retry: a second full wait, then the holder lets go and the rebuild goes through.
  int raised = 0;
  xb::SetErrorHandler([&](xb::Error& err) {
    EXPECT_EQ(err.gen_code, 41);
    if (++raised == 2) holder.reset();
    return xb::Value::Logical(true);
  });
  start = env_.NowMicros();
  EXPECT_TRUE(CreateOrder("", "EXCEL1", "STR(ID_NR)", KeyStr("ID_NR")));
  EXPECT_EQ(raised, 2);
  EXPECT_GE(env_.NowMicros() - start, 2 * kLockWaitMicros);
  EXPECT_EQ(OrderCount(), 3);
  EXPECT_EQ(OrderTagName(1, 3), "EXCEL1");  // rebuilt at the end of the list
}

// Start-up opens a table without reading its tags, since it rebuilds them next. When
// the rebuild cannot take the lock, the tags the file has are read after all (under
// the same bound and answers); with the lock held throughout and Default twice, the
// table opens without orders, as when the lock is held at open.
TEST_F(SharedTableTest, AStartUpThatCannotRebuildReadsTheTagsTheFileHas) {
  WriteSamples();
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  CreateSampleTags();
  CloseAll();
  std::unique_ptr<platform::File> holder;
  ASSERT_EQ(env_.Open(Path("PRODUCT.cdx"), platform::OpenMode::kReadWrite, true, &holder), 0);
  ASSERT_EQ(holder->Lock(kRebuildLockOffset, 1, true), 0);

  shell::OpenWithSampleTags(1, Path("PRODUCT.DBF"), shell::kProductTags);
  ASSERT_EQ(recorder_.errors.size(), 2u);
  for (const xb::Error& e : recorder_.errors) EXPECT_EQ(e.gen_code, 41);
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(OrderCount(), 0);
  CloseAll();

  // The build gives up (Default); the holder lets go while the tags are waited for.
  int raised = 0;
  xb::SetErrorHandler([&](xb::Error& err) {
    EXPECT_EQ(err.gen_code, 41);
    if (++raised == 1) return xb::Value::Logical(false);
    holder.reset();
    return xb::Value::Logical(true);
  });
  shell::OpenWithSampleTags(1, Path("PRODUCT.DBF"), shell::kProductTags);
  EXPECT_EQ(raised, 2);
  ASSERT_EQ(OrderCount(), 3);
  EXPECT_EQ(OrderTagName(1, 2), "EXCEL2");
  SetOrder(2);
  GoTop();
  EXPECT_EQ(KeyCount(), 320);
}

}  // namespace
}  // namespace tables_test
