// Building several tags in one pass: the index file is byte for byte the one that
// creating the tags one after another writes, on first and later starts, with foreign
// tags in front and with trees of several levels; the key sort, in memory and past its
// memory budget (runs in a temporary file, merged), gives the order of a plain
// comparison sort.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "shell/table_startup.h"
#include "table_fixture.h"
#include "tables/key_bytes.h"
#include "tables/key_sort.h"
#include "tools/sample_data.h"

namespace tables_test {
namespace {

using namespace tables;

std::vector<TagRequest> SampleRequests() {
  return shell::SampleTagRequests(shell::kProductTags);
}

class TagBuildTest : public TableTest {
 protected:
  // Runs `starts` starts on a copy of the table in its own subdirectory, creating the
  // tags one by one or all at once; returns the index file and the orders' records.
  struct Result {
    std::vector<uint8_t> index, table;
    std::vector<std::vector<long>> orders;
  };
  Result Run(const std::string& sub, const std::vector<uint8_t>& table, bool foreign, int starts,
             bool one_pass) {
    const std::string dir = Path(sub);
    std::filesystem::create_directories(dir);
    WriteBytes(dir + "/PRODUCT.DBF", table);
    OpenOptions o;
    o.file = dir + "/PRODUCT.DBF";
    SelectArea(1);
    if (foreign) {
      EXPECT_TRUE(OpenTable(o));
      EXPECT_TRUE(CreateOrder("", "BYVALUE", "VALUE", KeyField("VALUE")));
      EXPECT_TRUE(CreateOrder("", "ZZ", "LOWER(PRODUCT)", KeyLower("PRODUCT")));
      CloseAll();
    }
    for (int s = 0; s < starts; ++s) {
      EXPECT_TRUE(OpenTable(o));
      if (one_pass) {
        EXPECT_TRUE(CreateOrders(SampleRequests()));
      } else {
        for (const auto& r : SampleRequests())
          EXPECT_TRUE(CreateOrder(r.index_file, r.tag, r.key_text, r.key));
      }
      if (s + 1 < starts) CloseAll();
    }
    Result result;
    for (int k = 1; k <= OrderCount(); ++k) {
      SetOrder(k);
      result.orders.emplace_back();
      for (GoTop(); !Eof(); Skip(1)) result.orders.back().push_back(RecNo());
    }
    result.orders.push_back({CurrentOrder()});
    CloseAll();
    result.index = ReadBytes(dir + "/PRODUCT.cdx");
    result.table = ReadBytes(dir + "/PRODUCT.DBF");
    return result;
  }
};

TEST_F(TagBuildTest, OnePassWritesWhatOneTagAtATimeWrites) {
  WriteSamples();
  const std::vector<uint8_t> sample = ReadBytes(Path("PRODUCT.DBF"));
  ASSERT_EQ(samples::WriteLargeProductTable(Path("BIG.DBF"), 40000), "");
  const std::vector<uint8_t> big = ReadBytes(Path("BIG.DBF"));
  struct Case {
    const char* name;
    const std::vector<uint8_t>* table;
    bool foreign;
    int starts;
  } cases[] = {{"sample, first start", &sample, false, 1},
               {"sample, later start", &sample, false, 2},
               {"sample, foreign tags in front", &sample, true, 2},
               {"40,000 records, first start", &big, false, 1},
               {"40,000 records, later start, foreign tags", &big, true, 2}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(++n);
    Result one_by_one = Run("seq" + tag, *c.table, c.foreign, c.starts, false);
    Result one_pass = Run("batch" + tag, *c.table, c.foreign, c.starts, true);
    ASSERT_FALSE(one_pass.index.empty());
    EXPECT_TRUE(one_pass.index == one_by_one.index) << "index files differ";
    EXPECT_TRUE(one_pass.table == one_by_one.table) << "table files differ";
    EXPECT_EQ(one_pass.orders, one_by_one.orders);
    EXPECT_EQ(one_pass.orders.size(), c.foreign ? 6u : 4u);
  }
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(TagBuildTest, ARequestFailingLeavesTheOthersAsSingleCreationsWould) {
  WriteSamples();
  SelectArea(1);
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  std::vector<TagRequest> requests = SampleRequests();
  requests.insert(requests.begin() + 1, {"", "NOFIELD", "LOWER(NOPE)", KeyLower("NOPE")});
  requests.push_back({"", "excel1", "STR(ID_NR)", KeyStr("ID_NR")});  // replaces the first
  EXPECT_FALSE(CreateOrders(requests));
  ASSERT_EQ(recorder_.errors.size(), 1u);
  EXPECT_EQ(recorder_.errors[0].gen_code, xb::kErrNoVar);
  ASSERT_EQ(OrderCount(), 3);
  EXPECT_EQ(OrderTagName(1, 1), "EXCEL2");
  EXPECT_EQ(OrderTagName(1, 2), "EXCEL3");
  EXPECT_EQ(OrderTagName(1, 3), "EXCEL1");
  EXPECT_EQ(CurrentOrder(), 3);
}

// A key whose closure fails on a record after the probe (it raised its error itself and
// gave no result): its tag is left out, nothing more is raised, the others are built.
TEST_F(TagBuildTest, AKeyFailingDuringTheBuildLeavesOnlyItsTagOut) {
  WriteSamples();
  SelectArea(1);
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  std::vector<TagRequest> requests = SampleRequests();
  requests.insert(requests.begin() + 1,
                  {"", "LATE", "LATE()", [inner = KeyStr("ID_NR")]() -> KeyResult {
                     if (RecNo() != 100) return inner();
                     FieldValue("NOPE");  // raises 14
                     return std::nullopt;
                   }});
  EXPECT_FALSE(CreateOrders(requests));
  ASSERT_EQ(recorder_.errors.size(), 1u);
  EXPECT_EQ(recorder_.errors[0].gen_code, xb::kErrNoVar);
  ASSERT_EQ(OrderCount(), 3);
  for (int order = 1; order <= 3; ++order)
    EXPECT_EQ(OrderTagName(1, order), "EXCEL" + std::to_string(order));
}

TEST_F(TagBuildTest, AUniqueTagHoldsTheFirstRecordOfEachKey) {
  WriteSamples();
  SelectArea(1);
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  std::map<std::string, long> first;  // lower-case product -> its first record
  for (GoTop(); !Eof(); Skip(1)) first.emplace(LowerAscii(FieldValue("PRODUCT").text()), RecNo());
  ASSERT_TRUE(CreateOrder("", "PRODUCTS", "LOWER(PRODUCT)", KeyLower("PRODUCT"), true));
  std::vector<long> expected, ours;
  for (const auto& [key, recno] : first) expected.push_back(recno);
  for (GoTop(); !Eof(); Skip(1)) ours.push_back(RecNo());
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(KeyCount(), long(first.size()));
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST(KeyRunSorterTest, RunsInATemporaryFileMergeToTheInMemoryOrder) {
  std::mt19937 random(12);
  struct Case {
    size_t length;
    uint32_t count;
    size_t budget;
    int alphabet;  // few letters: many equal keys
  } cases[] = {{1, 5000, 7, 3},
               {5, 20000, 600, 4},
               {40, 3000, 40 * 64, 2},
               {7, 1, 1, 256},
               {3, 0, 10, 2},
               {12, 999, 12 * 1000, 256},
               {17, 30000, 17 * 40000, 2},
               {9, 30000, 9 * 40000, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " count " + std::to_string(c.count));
    std::vector<uint8_t> keys(c.length * c.count);
    for (auto& b : keys) b = uint8_t('a' + random() % unsigned(c.alphabet));
    KeyRunSorter sorter(c.length, c.budget);
    for (uint32_t i = 0; i < c.count; ++i) {
      uint8_t* slot = sorter.Next();
      ASSERT_NE(slot, nullptr);
      std::copy_n(keys.data() + i * c.length, c.length, slot);
    }
    ASSERT_TRUE(sorter.Finish());
    // Full runs go to the file; the last stays in memory.
    const size_t per_run = std::max<size_t>(1, c.budget / c.length);
    EXPECT_EQ(sorter.runs(), c.count > per_run ? (c.count + per_run - 1) / per_run - 1 : 0);
    // The expected order by plain comparison: key bytes, then record number.
    std::vector<uint32_t> expected(c.count);
    for (uint32_t i = 0; i < c.count; ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
      return std::memcmp(&keys[x * c.length], &keys[y * c.length], c.length) < 0;
    });
    EXPECT_EQ(SortKeys(keys.data(), c.length, c.count), expected);
    // Read as Finish left it, then again with the runs merged ahead on a second thread.
    for (int pass = 0; pass < 2; ++pass) {
      const uint8_t* key;
      uint32_t recno;
      size_t i = 0;
      while (sorter.Read(&key, &recno)) {
        ASSERT_LT(i, expected.size());
        ASSERT_EQ(recno, expected[i] + 1) << i;
        ASSERT_EQ(std::string(key, key + c.length),
                  std::string(keys.data() + expected[i] * c.length,
                              keys.data() + (expected[i] + 1) * c.length));
        ++i;
      }
      EXPECT_EQ(i, c.count);
      ASSERT_TRUE(sorter.Rewind(pass == 0));
    }
  }
}

TEST(SortKeysTest, TwoThreadsGiveTheOrderOfOne) {
  std::mt19937 random(7);
  struct Case {
    size_t length;
    uint32_t count;
    int alphabet;
  } cases[] = {{12, 300000, 256}, {20, 250000, 3}, {6, 200000, 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    std::vector<uint8_t> keys(c.length * c.count);
    for (auto& b : keys) b = uint8_t('a' + random() % unsigned(c.alphabet));
    const std::vector<uint32_t> one = SortKeys(keys.data(), c.length, c.count, 1);
    EXPECT_EQ(SortKeys(keys.data(), c.length, c.count, 2), one);
    for (uint32_t i = 1; i < c.count; ++i) {
      const int order = std::memcmp(&keys[size_t(one[i - 1]) * c.length],
                                    &keys[size_t(one[i]) * c.length], c.length);
      ASSERT_TRUE(order < 0 || (order == 0 && one[i - 1] < one[i])) << i;
    }
  }
}

// The in-line key comparison and copy against the C library's, for every length a key
// can have up to a few words and a difference at every place, high bytes included.
TEST(KeyBytesTest, CompareCopyAndShareAsTheLibraryDoes) {
  std::mt19937 random(5);
  for (size_t length = 0; length <= 41; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::vector<uint8_t> a(length), b(length);
    for (auto& x : a) x = uint8_t(random());
    b = a;
    EXPECT_EQ(CompareKeyBytes(a.data(), b.data(), length), 0);
    EXPECT_EQ(CommonKeyBytes(a.data(), b.data(), length), length);
    for (size_t at = 0; at < length; ++at) {
      for (uint8_t other : {uint8_t(a[at] ^ 0x80), uint8_t(a[at] + 1), uint8_t(a[at] - 1)}) {
        b = a;
        b[at] = other;
        // A difference later must not count: the first one decides.
        for (size_t later = at + 1; later < length; ++later) b[later] = uint8_t(random());
        const int expected = std::memcmp(a.data(), b.data(), length);
        const int got = CompareKeyBytes(a.data(), b.data(), length);
        ASSERT_EQ(got < 0, expected < 0) << at;
        ASSERT_EQ(got > 0, expected > 0) << at;
        ASSERT_EQ(CommonKeyBytes(a.data(), b.data(), length), at);
      }
    }
    std::vector<uint8_t> copy(length + 2, 0xEE);
    CopyKeyBytes(copy.data() + 1, a.data(), length);
    EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 1, copy.end() - 1), a);
    EXPECT_EQ(copy.front(), 0xEE);
    EXPECT_EQ(copy.back(), 0xEE);
  }
}

// Keys drawn from a set of values, few or many: sorted as their distinct values when
// they repeat enough (the table of values growing as they come), else byte by byte.
TEST(SortKeysTest, RepeatedKeysSortAsByComparison) {
  std::mt19937 random(11);
  const size_t length = 9;
  const uint32_t count = 100000;
  for (uint32_t values : {1u, 3u, 600u, 5000u, 60000u}) {
    SCOPED_TRACE("values " + std::to_string(values));
    std::vector<uint8_t> pool(size_t(values) * length);
    for (auto& b : pool) b = uint8_t(random());
    std::vector<uint8_t> keys(size_t(count) * length);
    for (uint32_t i = 0; i < count; ++i)
      std::memcpy(&keys[size_t(i) * length], &pool[size_t(random() % values) * length], length);
    std::vector<uint32_t> expected(count);
    for (uint32_t i = 0; i < count; ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
      return std::memcmp(&keys[size_t(x) * length], &keys[size_t(y) * length], length) < 0;
    });
    EXPECT_EQ(SortKeys(keys.data(), length, count, 1), expected);
  }
}

// Keys shaped like a name and a number (a few names padded to a width, then a short
// tail with repeats): groups of one name are large and share many bytes, and each is
// sorted on a copy of its keys.
TEST(SortKeysTest, KeysSharingLongPrefixesSortAsByComparison) {
  std::mt19937 random(3);
  // A tail alphabet of 0: the tail is the key's number, so each name's keys come in
  // order (as an invoice number after a customer's name); -1: the same with every
  // 997th key's tail out of place.
  struct Case {
    int names;
    uint32_t count;
    int tail_alphabet;
  } cases[] = {{20, 50000, 10},    {3, 200000, 4},   {1, 3000, 2},
               {400, 100000, 256}, {200, 100000, 0}, {200, 100000, -1}};
  const size_t name_width = 30, length = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE("names " + std::to_string(c.names) + " count " + std::to_string(c.count));
    std::vector<std::string> names;
    for (int i = 0; i < c.names; ++i) {
      std::string name = "Customer " + std::to_string(random() % 100000);
      name.resize(name_width, ' ');
      names.push_back(name);
    }
    std::vector<uint8_t> keys(length * c.count);
    for (uint32_t i = 0; i < c.count; ++i) {
      uint8_t* k = &keys[size_t(i) * length];
      std::memcpy(k, names[random() % names.size()].data(), name_width);
      if (c.tail_alphabet > 0) {
        for (size_t b = name_width; b < length; ++b)
          k[b] = uint8_t('0' + random() % unsigned(c.tail_alphabet));
      } else {
        const uint32_t tail = c.tail_alphabet < 0 && i % 997 == 0 ? c.count - i : i;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%010u", tail);
        std::memcpy(k + name_width, digits, length - name_width);
      }
    }
    std::vector<uint32_t> expected(c.count);
    for (uint32_t i = 0; i < c.count; ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
      return std::memcmp(&keys[size_t(x) * length], &keys[size_t(y) * length], length) < 0;
    });
    EXPECT_EQ(SortKeys(keys.data(), length, c.count, 1), expected);
    EXPECT_EQ(SortKeys(keys.data(), length, c.count, 2), expected);
  }
}

}  // namespace
}  // namespace tables_test
