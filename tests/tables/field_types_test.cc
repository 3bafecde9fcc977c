// The field types of Visual FoxPro 9 (V, Q, W, null flags) and dBASE 7 (+, @, O) and
// T with its time of day: written by the table writer, read back as values and as the
// grids' text; descriptors that end without the 0x0D terminator.
#include <string>
#include <vector>

#include "runtime/settings.h"
#include "table_fixture.h"
#include "tables/bytes.h"
#include "tables/dbf_format.h"
#include "tables/field_text.h"

namespace tables_test {
namespace {

using namespace tables;
namespace D = dbf_layout;  // the table header's offsets

// At builds a date-time value as a two-item array of the day and the milliseconds since midnight.
// For example, 49530250 ms is 46800000 (13 h) + 2700000 (45 min) + 30000 (30 s) + 250 ms. Its grid
// text below is "13:45:30", so the fraction of a second is not shown.
xb::Value At(xb::Date day, int32_t ms) {
  return xb::Value::FromArray({xb::Value::FromDate(day), xb::Value::Number(ms)});
}

class FieldTypesTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    // This date format is what gives grid texts like "09.12.2008", and the blank picture "  .  .
    // " for an empty date.
    xb::Set(xb::kSetDateFormat, xb::Value::Text("dd.mm.yyyy"));  // as the program sets it
  }
  // The grid texts of every field of every record, in record order.
  std::vector<std::vector<std::string>> Texts() {
    // Texts leaves the record pointer at Eof, so a test that reads fields afterwards must move it
    // again.
    std::vector<std::vector<std::string>> rows;
    for (GoTop(); !Eof(); Skip(1)) {
      rows.emplace_back();
      for (int i = 1; i <= FieldCount(); ++i) rows.back().push_back(FieldText(i));
    }
    return rows;
  }
};

TEST_F(FieldTypesTest, VisualFoxProVarcharVarbinaryBlobAndNulls) {
  TableSpec spec;
  spec.version = 0x32;
  spec.code_page_mark = 0x03;
  // The fifth member lets a field hold null. NAME and COUNT have it, and only those fields read
  // back as .NULL. below.
  spec.fields = {{"NAME", 'V', 10, 0, true},
                 {"RAW", 'Q', 6, 0, false},
                 {"BLOB", 'W', 0, 0, false},
                 {"COUNT", 'I', 0, 0, true},
                 {"STAMP", 'T', 0, 0, false}};
  TableWriter w(spec);
  // Both strings hold zero bytes, so they are built with explicit lengths; a bare literal would
  // stop at the first zero byte.
  const std::string raw3("\x00\x01\xFF", 3), blob("blob\0data", 9);
  const xb::Date day = xb::Date::FromYmd(2008, 12, 9);
  ASSERT_TRUE(w.Append({xb::Value::Text("abc"), xb::Value::Text(raw3), xb::Value::Memo(blob),
                        xb::Value::Number(42), At(day, 49530250)}));
  ASSERT_TRUE(w.Append({xb::Value::Text("0123456789"), xb::Value::Text("ABCDEF"),
                        xb::Value::Memo(""), xb::Value(), At(day, 0)}));
  // The third record tests the edge values: a null NAME, an empty RAW, an empty STAMP date, and a
  // COUNT one above the smallest 32-bit integer.
  ASSERT_TRUE(w.Append({xb::Value(), xb::Value::Text(""), xb::Value::Memo("x"),
                        xb::Value::Number(-2147483647), At(xb::Date{}, 0)}));
  ASSERT_EQ(w.Write(Path("V.DBF")), "");
  ASSERT_TRUE(Open("V.DBF"));
  // There are five declared fields plus the hidden _NullFlags field of type '0', which the reader
  // lists last.
  ASSERT_EQ(FieldCount(), 6);
  EXPECT_EQ(FieldName(6), "_NullFlags");
  EXPECT_EQ(FieldType(6), '0');
  GoTop();
  EXPECT_EQ(FieldValue("NAME").text(), "abc");
  EXPECT_EQ(FieldValue("RAW").text(), raw3);
  EXPECT_EQ(FieldValue("BLOB").text(), blob);
  EXPECT_EQ(FieldValue("COUNT").number(), 42);
  EXPECT_EQ(FieldValue("STAMP").date(), day);
  Skip(1);
  EXPECT_EQ(FieldValue("NAME").text(), "0123456789");  // full width: no length byte
  EXPECT_TRUE(FieldValue("COUNT").IsNil());
  Skip(1);
  EXPECT_TRUE(FieldValue("NAME").IsNil());
  EXPECT_EQ(FieldValue("RAW").text(), "");
  // The null-flags field shows as one byte on every record. An empty date-time shows as the empty
  // date picture, with no time part.
  const std::vector<std::vector<std::string>> expected = {
      {"abc", "<binary, 3 bytes>", "<binary, 9 bytes>", "42", "09.12.2008 13:45:30",
       "<binary, 1 byte>"},
      {"0123456789", "<binary, 6 bytes>", "<binary, 0 bytes>", ".NULL.", "09.12.2008 00:00:00",
       "<binary, 1 byte>"},
      {".NULL.", "<binary, 0 bytes>", "<binary, 1 byte>", "-2147483647", "  .  .    ",
       "<binary, 1 byte>"},
  };
  EXPECT_EQ(Texts(), expected);
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(FieldTypesTest, DBase7AutoincrementTimestampAndDouble) {
  TableSpec spec;
  spec.fields = {{"ID", '+', 0, 0}, {"AT", '@', 0, 0}, {"RATE", 'O', 0, 3}};
  TableWriter w(spec);
  ASSERT_TRUE(w.Append({xb::Value::Number(1), At(xb::Date::FromYmd(1999, 12, 31), 86399999),
                        xb::Value::Number(-0.125, 3)}));
  ASSERT_TRUE(w.Append({xb::Value::Number(2147483647), At(xb::Date::FromYmd(1, 1, 1), 1000),
                        xb::Value::Number(1e15, 3)}));
  ASSERT_EQ(w.Write(Path("D7.DBF")), "");
  ASSERT_TRUE(Open("D7.DBF"));
  GoTop();
  EXPECT_EQ(FieldValue("ID").number(), 1);
  EXPECT_EQ(FieldValue("AT").date(), xb::Date::FromYmd(1999, 12, 31));
  EXPECT_EQ(FieldValue("RATE").number(), -0.125);
  const std::vector<std::vector<std::string>> expected = {
      {"1", "31.12.1999 23:59:59", "-0.125"},
      {"2147483647", "01.01.0001 00:00:01", "1000000000000000.000"},
  };
  EXPECT_EQ(Texts(), expected);
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(FieldTypesTest, DateTimesOutOfRangeAreEmptyDates) {
  TableSpec spec;
  spec.version = 0x30;
  spec.fields = {{"STAMP", 'T', 0, 0}};
  TableWriter w(spec);
  // The four empty dates only reserve the records; their STAMP bytes are overwritten below.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(w.Append({xb::Value::FromDate(xb::Date{})}));
  ASSERT_EQ(w.Write(Path("T.DBF")), "");
  auto bytes = ReadBytes(Path("T.DBF"));
  // Adding 1 skips the deletion flag. STAMP is the only field, so record i's stamp starts at first
  // + i * length.
  const size_t first = GetLe16(&bytes[D::kHeaderLength]) + 1;
  const size_t length = GetLe16(&bytes[D::kRecordLength]);
  struct {
    uint32_t day, ms;
  } raw[] = {{0xFFFFFFFF, 0}, {0x80000000, 0}, {5373485, 0}, {2454810, 86400000}};
  for (size_t i = 0; i < 4; ++i) {
    // The day number goes in the field's first four bytes and the milliseconds in the next four,
    // both little-endian.
    PutLe32(&bytes[first + i * length], raw[i].day);
    PutLe32(&bytes[first + i * length + 4], raw[i].ms);
  }
  WriteBytes(Path("T.DBF"), bytes);
  ASSERT_TRUE(Open("T.DBF"));
  for (GoTop(); !Eof(); Skip(1)) {
    EXPECT_TRUE(FieldValue(1).date().empty()) << RecNo();
    EXPECT_EQ(FieldText(1), "  .  .    ") << RecNo();
  }
  EXPECT_TRUE(recorder_.errors.empty());
}

// Writers that end the descriptors with another byte than 0x0D: the header length and
// the record length bound them.
TEST_F(FieldTypesTest, DescriptorsWithoutTheUsualTerminator) {
  struct Case {
    const char* name;
    uint8_t version;
    uint8_t terminator;
  } cases[] = {{"dBASE III, X", 0x03, 'X'},
               {"dBASE III, NUL", 0x03, 0x00},
               {"Visual FoxPro, NUL before the backlink", 0x30, 0x00},
               {"Visual FoxPro, blank", 0x30, ' '}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableSpec spec;
    spec.version = c.version;
    spec.fields = {{"NAME", 'C', 5, 0}, {"QTY", 'N', 4, 0}};
    TableWriter w(spec);
    ASSERT_TRUE(w.Append({xb::Value::Text("pen"), xb::Value::Number(7, 0)}));
    ASSERT_EQ(w.Write(Path("X.DBF")), "");
    auto bytes = ReadBytes(Path("X.DBF"));
    // The header and the two descriptors take up the bytes before end. The assertion checks that
    // the writer put kDescriptorEnd there before the test replaces it.
    const size_t end = D::kHeaderSize + 2 * D::kDescriptorSize;  // after the two fields
    ASSERT_EQ(bytes[end], D::kDescriptorEnd);
    bytes[end] = c.terminator;
    WriteBytes(Path("X.DBF"), bytes);
    ASSERT_TRUE(Open("X.DBF"));
    EXPECT_EQ(FieldCount(), 2);
    // A C field keeps its padding: "pen" comes back filled with blanks to width 5.
    EXPECT_EQ(FieldValue("NAME").text(), "pen  ");
    EXPECT_EQ(FieldValue("QTY").number(), 7);
    // CloseAll must run before the next case rewrites X.DBF.
    CloseAll();
  }
  EXPECT_TRUE(recorder_.errors.empty());
}

}  // namespace
}  // namespace tables_test
