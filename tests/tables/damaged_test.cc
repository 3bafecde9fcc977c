// Damaged files: each case changes bytes of a valid file and expects one exact
// "Corruption detected" error, no crash, and the file left as it was.
#include <functional>
#include <iterator>

#include "runtime/date_text.h"
#include "table_fixture.h"
#include "tables/bytes.h"
#include "tables/cdx_format.h"
#include "tables/dbf_format.h"

namespace tables_test {
namespace {

using namespace tables;
namespace D = dbf_layout;  // the table header's offsets

class DamagedTest : public TableTest {
 protected:
  // Opens `name` expecting one corruption error; returns its description.
  std::string OpenExpectingCorruption(const std::string& name, const std::string& file) {
    // Only the errors raised by this open are counted, so errors left by earlier cases must be
    // cleared first.
    recorder_.errors.clear();
    // The bytes are taken before the open so the check below can show that a refused open wrote
    // nothing to the file.
    auto before = ReadBytes(Path(name));
    Open(name);
    EXPECT_EQ(ReadBytes(Path(name)), before);
    // A wrong count comes back as text instead of a description. The caller's comparison then
    // fails and shows how many errors arrived, and the empty error list is never indexed.
    if (recorder_.errors.size() != 1) return "errors: " + std::to_string(recorder_.errors.size());
    const xb::Error& e = recorder_.errors[0];
    // Every corruption case here expects generic code 32 along with the "Corruption detected"
    // description.
    EXPECT_EQ(e.gen_code, 32);
    // The error names `file`, which is kept apart from `name` so that an error can point at
    // another file than the one opened.
    EXPECT_EQ(e.file_name, Path(file));
    // Corruption must allow the default answer, and taking it is what leaves the area empty, as
    // the caller checks.
    EXPECT_TRUE(e.can_default);
    return e.description.text();
  }
};

// Each case damages a fresh copy of the sample table and compares the full corruption text. The
// texts quote the sample's real figures, such as its 79-byte record and 25506-byte file.
TEST_F(DamagedTest, TableHeaderFaults) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string description;
  } cases[] = {
      {"record length", [](auto& b) { PutLe16(&b[D::kRecordLength], 78); },
       "record length 78 does not match the fields (79)"},
      {"header length", [](auto& b) { PutLe16(&b[D::kHeaderLength], 0xFFFF); },
       "header length 65535 exceeds the file size 25506"},
      {"field type", [](auto& b) { b[D::kHeaderSize + D::kFieldType] = 'Z'; },
       "field ID_NR: unknown field type 0x5A"},
      {"numeric width",
       [](auto& b) {
         // The fifth field, VALUE.
         b[D::kHeaderSize + 4 * D::kDescriptorSize + D::kFieldWidth] = 30;
         // The record length grows along with the field, 79 + 20 = 99 in its low byte, so the
         // reported fault is the numeric width and not a record length mismatch.
         b[D::kRecordLength] = uint8_t(b[D::kRecordLength] + 20);
       },
       "field VALUE: numeric width out of range"},
      {"version", [](auto& b) { b[D::kVersion] = 0x77; }, "unknown table version byte 0x77"},
      {"tiny file", [](auto& b) { b.resize(20); }, "the file is shorter than a table header"},
  };
  WriteSamples();
  const auto good = ReadBytes(Path("PRODUCT.DBF"));
  // Each case starts from the good bytes, so no earlier damage adds up with the current one.
  for (const auto& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    WriteBytes(Path("PRODUCT.DBF"), bytes);
    EXPECT_EQ(OpenExpectingCorruption("PRODUCT.DBF", "PRODUCT.DBF"),
              "Corruption detected: " + c.description)
        << c.name;
    // After the default the area holds no table.
    EXPECT_FALSE(IsOpen()) << c.name;  // the default leaves the area empty
  }
}

// Another program appending writes the record, then the header's count; in between, or
// with a count ahead of the records, only the records completely in the file count.
TEST_F(DamagedTest, RecordsNotCompletelyInTheFileAreNotCounted) {
  WriteSamples();
  const auto good = ReadBytes(Path("PRODUCT.DBF"));
  // Both the header size and the record length come from the good image, so the cut points below
  // stay correct whatever the sample's layout.
  const size_t header = GetLe16(&good[D::kHeaderLength]), length = GetLe16(&good[D::kRecordLength]);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    long count;
  } cases[] = {
      {"count ahead of the records", [](auto& b) { PutLe32(&b[D::kRecordCount], 100000); }, 320},
      {"last record half written", [&](auto& b) { b.resize(header + 319 * length + 40); }, 319},
      {"no records yet", [&](auto& b) { b.resize(header); }, 0},
  };
  // The count comes from the bytes actually present: 100000 claimed but 320 stored gives 320, and
  // header + 319 records + 40 bytes gives 319.
  for (const auto& c : cases) {
    auto bytes = good;
    c.change(bytes);
    WriteBytes(Path("PRODUCT.DBF"), bytes);
    // A short or overcounted file is not corruption: it opens with no error.
    ASSERT_TRUE(Open("PRODUCT.DBF")) << c.name;
    EXPECT_TRUE(recorder_.errors.empty()) << c.name;
    EXPECT_EQ(RecCount(), c.count) << c.name;
    GoBottom();
    // With no records, GoBottom lands on record 1, one past the empty table, instead of record 0.
    EXPECT_EQ(RecNo(), c.count ? c.count : 1) << c.name;
    // Opening does not rewrite the header count to match the records it found.
    EXPECT_EQ(ReadBytes(Path("PRODUCT.DBF")), bytes) << c.name;
    // The area is closed before the next case overwrites the file.
    CloseAll();
  }
}

TEST_F(DamagedTest, MemoPointerPastTheMemoFile) {
  WriteSamples();
  auto bytes = ReadBytes(Path("PRODUCT1.DBF"));
  // NOTES is the last field: 10 bytes before the end of record 1.
  const size_t record1 = GetLe16(&bytes[D::kHeaderLength]);
  // The record starts at the header length, and NOTES takes its last 10 bytes.
  const size_t notes = record1 + GetLe16(&bytes[D::kRecordLength]) - 10;
  // The block number is right-aligned in the 10-byte field, padded with spaces in front.
  std::string far = "    999999";
  std::copy(far.begin(), far.end(), bytes.begin() + long(notes));
  WriteBytes(Path("PRODUCT1.DBF"), bytes);
  ASSERT_TRUE(Open("PRODUCT1.DBF"));
  // The bad pointer reads as empty text and raises one error instead of failing the open.
  EXPECT_EQ(FieldValue("NOTES").text(), "");
  ASSERT_EQ(recorder_.errors.size(), 1u);
  EXPECT_EQ(recorder_.errors[0].gen_code, 32);
  EXPECT_EQ(recorder_.errors[0].description.text(),
            "Corruption detected: memo block 999999 lies past the end of the memo file");
  // The error names the memo file, not the table that holds the pointer.
  EXPECT_EQ(recorder_.errors[0].file_name, Path("PRODUCT1.FPT"));
  // Record 3 has an intact pointer. Its memo still reads, and no second error is raised.
  Skip(2);
  EXPECT_FALSE(FieldValue("NOTES").text().empty());  // the other records still read
  EXPECT_EQ(recorder_.errors.size(), 1u);
}

// Without its memo file the table does not open at all. The error is an open error, code 21 with
// OS code 2, not a corruption.
TEST_F(DamagedTest, MissingMemoFileIsAnOpenError) {
  WriteSamples();
  std::remove(Path("PRODUCT1.FPT").c_str());
  EXPECT_FALSE(Open("PRODUCT1.DBF"));
  ASSERT_EQ(recorder_.errors.size(), 1u);
  EXPECT_EQ(recorder_.errors[0].gen_code, 21);
  EXPECT_EQ(recorder_.errors[0].os_code, 2);
}

// A date-time field holds a day number; one outside the years 1 to 9999 cannot be a
// date and reads as the empty date, as an invalid date field does.
TEST_F(DamagedTest, DayNumbersOutsideTheCalendarReadAsEmptyDates) {
  // The day numbers are arranged around the edges: 1721426 is 0001-01-01 and 1721425 just before
  // it, 5373484 is 9999-12-31 and 5373485 just after. The others are zero and values with the top
  // bit set.
  struct Case {
    uint32_t day;
    const char* text;  // as DTOS gives it
  } cases[] = {
      {0x7FFFFFFFu, "        "}, {0x80000000u, "        "}, {0xFFFFFFFFu, "        "},
      {5373485, "        "},     {1721425, "        "},     {0, "        "},
      {1721426, "00010101"},     {5373484, "99991231"},     {2454810, "20081209"},
  };
  TableSpec spec;
  spec.version = 0x30;
  spec.fields = {{"STAMP", 'T', 0, 0}};
  TableWriter w(spec);
  // The table is first written with an empty date in each record. The raw day words are then
  // overwritten in the image, because the writer itself would not store out-of-range days.
  for (size_t i = 0; i < std::size(cases); ++i) w.Append({xb::Value::FromDate(xb::Date{})});
  std::vector<uint8_t> bytes = w.TableImage();
  const TableHeader& h = w.header();
  // Record i's field starts at header_length + i * record_length + field offset. For example, the
  // third case (i = 2) is two records past the first.
  for (size_t i = 0; i < std::size(cases); ++i)
    PutLe32(&bytes[h.header_length + i * h.record_length + size_t(h.fields[0].offset)],
            cases[i].day);
  WriteBytes(Path("STAMPS.DBF"), bytes);
  ASSERT_TRUE(Open("STAMPS.DBF"));
  GoTop();
  for (const Case& c : cases) {
    const xb::Value v = FieldValue("STAMP");
    EXPECT_EQ(xb::Dtos(v.date()), c.text) << c.day;
    // A day outside the calendar is treated as the empty date, not merely shown as blanks.
    EXPECT_EQ(v.date().empty(), c.text[0] == ' ') << c.day;
    Skip(1);
  }
  EXPECT_TRUE(Eof());
  // Impossible days are read quietly: none of them raises an error.
  EXPECT_TRUE(recorder_.errors.empty());
}

// The big tag gives the damage cases an index with interior nodes, so child pointers as well as
// leaves can be corrupted.
class DamagedIndexTest : public DamagedTest {
 protected:
  // PRODUCT.DBF with its three sample tags and one large tag with interior nodes.
  void SetUp() override {
    DamagedTest::SetUp();
    WriteSamples();
    TableSpec spec;
    spec.fields = {{"K", 'C', 60, 0}};
    TableWriter w(spec);
    // 2003 is prime and i stays below it, so i * 37 % 2003 gives 2000 distinct keys in scrambled
    // order.
    for (int i = 0; i < 2000; ++i) w.Append({xb::Value::Text("k" + std::to_string(i * 37 % 2003))});
    ASSERT_EQ(w.Write(Path("BIG.DBF")), "");
    ASSERT_TRUE(Open("BIG.DBF"));
    ASSERT_TRUE(CreateOrder("", "K", "K", KeyField("K")));
    // The areas are closed so the index is complete on disk before its bytes are read.
    CloseAll();
    image_ = ReadBytes(Path("BIG.cdx"));
    // The parsed tag gives the offsets of the root, the leaves and the tag header that the cases
    // damage.
    ASSERT_EQ(ParseCdx(image_, cdx_).message(), "");
    ASSERT_EQ(cdx_.tags.size(), 1u);
  }
  std::vector<uint8_t> image_;
  CdxFile cdx_;
};

// A leaf with one entry of `size` bytes: record number, duplicate and trailing count
// bit widths.
void SetLeafLayout(uint8_t* leaf, int size, int rbits, int dbits, int tbits) {
  namespace L = cdx_layout;
  // Only the entry count, the three widths and the entry size are rewritten, and the leaf's other
  // bytes stay as they were.
  PutLe16(leaf + L::kNodeCount, 1);
  leaf[L::kLeafRecordBits] = uint8_t(rbits);
  leaf[L::kLeafDupBits] = uint8_t(dbits);
  leaf[L::kLeafTrailBits] = uint8_t(tbits);
  leaf[L::kLeafEntrySize] = uint8_t(size);
}

TEST_F(DamagedIndexTest, PagePointerFaults) {
  namespace L = cdx_layout;
  const CdxTag& tag = cdx_.tags[0];
  // The damage cases point at this root or at the first child pointer inside it.
  const uint32_t root = tag.root;
  const uint32_t child_word =
      root + L::kInteriorEntries + uint32_t(tag.key_length) + L::kInteriorChild;
  // The tag root is stored little-endian, while the interior child pointer above is written
  // big-endian.
  const uint32_t tag_root = tag.header_offset + L::kTagRoot;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string description;
  } cases[] = {
      {"root far away", [&](auto& b) { PutLe32(&b[tag_root], 0x7FFFFE00); },
       "tag K: page pointer out of range at offset 2147483136"},
      {"root not on a page", [&](auto& b) { PutLe32(&b[tag_root], root + 3); },
       "tag K: page pointer out of range at offset " + std::to_string(root + 3)},
      {"child is its parent", [&](auto& b) { PutBe32(&b[child_word], root); },
       "tag K: page visited twice (a loop) at offset " + std::to_string(root)},
      {"root is the directory", [&](auto& b) { PutLe32(&b[tag_root], 1024); },
       "tag K: page visited twice (a loop) at offset 1024"},
      {"directory root", [&](auto& b) { PutLe32(&b[L::kTagRoot], 0x10000000); },
       "tag directory: page pointer out of range at offset 268435456"},
      {"leaf entry size", [&](auto& b) { b[tag.leaves[0] + L::kLeafEntrySize] = 0; },
       "tag K: leaf entry size out of range at offset " + std::to_string(tag.leaves[0])},
      {"leaf widths add up to 64", [&](auto& b) { SetLeafLayout(&b[tag.leaves[0]], 8, 32, 32, 0); },
       "tag K: leaf bit widths out of range at offset " + std::to_string(tag.leaves[0])},
      {"count width past its mask byte",
       [&](auto& b) { SetLeafLayout(&b[tag.leaves[0]], 4, 16, 9, 7); },
       "tag K: leaf bit widths out of range at offset " + std::to_string(tag.leaves[0])},
      {"cut file", [&](auto& b) { b.resize(b.size() - L::kPageSize); },
       "tag K: page pointer out of range at offset " + std::to_string(root)},
  };
  // Each case checks the exact text from the image parse, then checks what opening the table does
  // with the same bytes on disk.
  for (const auto& c : cases) {
    auto bytes = image_;
    c.damage(bytes);
    CdxFile parsed;
    EXPECT_EQ(ParseCdx(bytes, parsed).message(), c.description) << c.name;
    // At open the damaged index is set aside without a dialog: the table opens without
    // orders and the file stays as it is until the next tag build starts it afresh.
    WriteBytes(Path("BIG.cdx"), bytes);
    // Clearing the errors lets the check below prove that the damaged index raised none.
    recorder_.errors.clear();
    EXPECT_TRUE(Open("BIG.DBF")) << c.name;
    EXPECT_TRUE(recorder_.errors.empty()) << c.name;
    EXPECT_EQ(ReadBytes(Path("BIG.cdx")), bytes) << c.name;  // reading changes nothing
    // A damaged index gives the table no orders at all.
    EXPECT_EQ(OrderCount(), 0) << c.name;
    CloseAll();
  }
}

// 700 bytes of 0xEE are not a readable index. The open ignores them, and the next tag build
// replaces the file with one that parses.
TEST_F(DamagedIndexTest, InvalidIndexIsStartedAfreshByTheNextTag) {
  WriteBytes(Path("BIG.cdx"), std::vector<uint8_t>(700, 0xEE));
  ASSERT_TRUE(Open("BIG.DBF"));
  EXPECT_EQ(OrderCount(), 0);
  ASSERT_TRUE(CreateOrder("", "K", "K", KeyField("K")));
  EXPECT_TRUE(recorder_.errors.empty());
  CloseAll();
  CdxFile fresh;
  ASSERT_EQ(ParseCdx(ReadBytes(Path("BIG.cdx")), fresh).message(), "");
  ASSERT_EQ(fresh.tags.size(), 1u);
  EXPECT_EQ(fresh.tags[0].name, "K");
}

// A zero-byte index opens quietly as holding no tags, and a tag can be added to it.
TEST_F(DamagedIndexTest, EmptyIndexFileHoldsNoTags) {
  WriteBytes(Path("BIG.cdx"), {});
  ASSERT_TRUE(Open("BIG.DBF"));
  EXPECT_TRUE(recorder_.errors.empty());
  EXPECT_EQ(OrderCount(), 0);
  ASSERT_TRUE(CreateOrder("", "K", "K", KeyField("K")));
  EXPECT_EQ(OrderCount(), 1);
}

}  // namespace
}  // namespace tables_test
