// Independent readers read what we write: Debian's python3-dbf and python3-dbfread give
// the same values as the engine for the shipped tables, and the Perl XBase index_dump
// lists every tag of our index files in the same order as the engine. xbdump reports
// damaged files with the engine's errors.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "shell/table_startup.h"
#include "table_fixture.h"
#include "tables/bytes.h"
#include "tables/dbf_format.h"

namespace tables_test {
namespace {

using namespace tables;
namespace D = dbf_layout;  // the table header's offsets

// RunCommand runs the command through the shell and collects its standard output. If popen fails,
// it returns an empty string and leaves *status untouched. The status is pclose's wait status, so
// 0 means the command exited with 0.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// Hex drops the trailing blanks and then writes each byte as two lowercase hex digits; for
// example, "ab " gives "6162". A blank-padded field and its trimmed text therefore give the same
// line.
std::string Hex(const std::string& s) {
  std::string t = s;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  std::string out;
  char b[3];
  for (unsigned char c : t) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

// The engine's view of the current table in the reader script's line format.
std::vector<std::string> EngineLines(bool with_recno) {
  std::vector<std::string> lines;
  // Order 0 walks the records in record-number order, which is the order the readers read the file
  // in.
  SetOrder(0);
  for (GoTop(); !Eof(); Skip(1)) {
    std::string line = with_recno ? std::to_string(RecNo()) + "|" : "";
    // The line is the optional record number, the deletion mark, then "|" and one field at a time.
    // For example, record 1, live, with C "ab" and N 7 gives "1| |6162|7.0000".
    line += Deleted() ? "*" : " ";
    for (int i = 1; i <= FieldCount(); ++i) {
      xb::Value v = FieldValue(i);
      char t = FieldType(i);
      line += "|";
      // Field types other than C, M, N, D and L add only the separator.
      if (t == 'C' || t == 'M') {
        line += Hex(v.text());
      } else if (t == 'N') {
        char b[64];
        std::snprintf(b, sizeof b, "%.4f", v.number());
        line += b;
      } else if (t == 'D') {
        char b[16];
        // An empty date is written as "-".
        if (v.date().empty())
          line += "-";
        else {
          std::snprintf(b, sizeof b, "%04d-%02d-%02d", v.date().year(), v.date().month(),
                        v.date().day());
          line += b;
        }
      } else if (t == 'L') {
        line += v.logical() ? "T" : "F";
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline splits on '\n', and a final newline adds no empty line.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class IndependentReadersTest : public TableTest {
 protected:
  std::string Script() const {
    return std::string(XB_SOURCE_DIR) + "/tests/tables/readers/read_with_python.py";
  }
  // copy_file with default options fails if the target exists, so each test calls this once.
  void CopyShipped() {
    for (const char* f : {"PRODUCT.DBF", "PRODUCT1.DBF", "PRODUCT1.FPT"})
      std::filesystem::copy_file(std::string(XB_SOURCE_DIR) + "/data/" + f, Path(f));
  }
};

TEST_F(IndependentReadersTest, PythonReadersAgreeWithTheEngineOnTheShippedTables) {
  CopyShipped();
  for (const char* table : {"PRODUCT.DBF", "PRODUCT1.DBF"}) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(Open(table));
    // The dbf reader prints record numbers, and dbfread does not, so the engine's lines are built
    // both ways.
    auto with_recno = EngineLines(true);
    auto plain = EngineLines(false);
    CloseAll();
    ASSERT_FALSE(with_recno.empty());
    int status = 0;
    auto dbf_lines =
        Lines(RunCommand("/usr/bin/python3 " + Script() + " dbf " + Path(table), &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dbf_lines, with_recno);
    // dbfread lists the live records, then the deleted ones.
    std::vector<std::string> live, deleted;
    // Without the record-number prefix, l[0] is the deletion mark. The split keeps the record
    // order within the live group and within the deleted group.
    for (const auto& l : plain) (l[0] == '*' ? deleted : live).push_back(l);
    live.insert(live.end(), deleted.begin(), deleted.end());
    // A table with no deleted records would not exercise the reordering, so this guards the test
    // itself.
    EXPECT_FALSE(deleted.empty());
    auto dbfread_lines =
        Lines(RunCommand("/usr/bin/python3 " + Script() + " dbfread " + Path(table), &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dbfread_lines, live);
  }
}

TEST_F(IndependentReadersTest, PerlIndexDumpListsOurTagsInTheEngineOrder) {
  CopyShipped();
  // OpenSampleTables finds the tables through the current directory, so the test moves into dir_
  // for the call and then moves back.
  auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  shell::OpenSampleTables();
  std::filesystem::current_path(saved);
  ASSERT_TRUE(recorder_.errors.empty());
  struct Table {
    int area;
    const char* cdx;
  } tables[] = {{1, "PRODUCT.cdx"}, {2, "PRODUCT1.cdx"}};
  for (const auto& t : tables) {
    SelectArea(t.area);
    // Without a tag name, index_dump lists the tag names one per line. Its error output is merged
    // in, so any complaint it prints shows up as a mismatch.
    auto listed = Lines(RunCommand("index_dump --type=char " + Path(t.cdx) + " 2>&1"));
    std::vector<std::string> expected;
    for (int k = 1; k <= OrderCount(); ++k) expected.push_back(OrderTagName(t.area, k));
    // index_dump lists the tag directory, which is sorted by name.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (int k = 1; k <= OrderCount(); ++k) {
      SCOPED_TRACE(OrderTagName(t.area, k));
      SetOrder(k);
      std::vector<std::string> ours;
      // The engine's order for this tag is collected as record numbers, one string each.
      for (GoTop(); !Eof(); Skip(1)) ours.push_back(std::to_string(RecNo()));
      std::vector<std::string> perl;
      for (const auto& l : Lines(
               RunCommand("index_dump --type=char " + Path(t.cdx) + " " + OrderTagName(t.area, k))))
        perl.push_back(l.substr(l.find_last_of(' ') + 1));
      EXPECT_EQ(perl, ours);
      // Every tag must cover every record of the table.
      EXPECT_EQ(long(ours.size()), RecCount());
    }
  }
}

TEST_F(IndependentReadersTest, XbdumpListsTagsKeysAndReportsDamage) {
  CopyShipped();
  SelectArea(1);
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  CreateSampleTags();
  // Order 2 is EXCEL2, and request [1] is the second sample request. Its key closure is evaluated
  // at each current record to build the expected "recno<TAB>key" lines.
  SetOrder(2);
  std::vector<std::string> ours;
  for (GoTop(); !Eof(); Skip(1))
    ours.push_back(std::to_string(RecNo()) + "\t" +
                   shell::SampleTagRequests(shell::kProductTags)[1].key()->text());
  CloseAll();
  const std::string dump = std::string(XB_XBDUMP) + " " + Path("PRODUCT.DBF");
  // Each tag line is tab-separated: the tag's number, its name, a number, and the key expression.
  EXPECT_EQ(RunCommand(dump + " --tags"),
            "1\tEXCEL1\t5\tSTR(ID_NR)\n2\tEXCEL2\t40\tLOWER(CUSTOMER) + INVOICE \n"
            "3\tEXCEL3\t15\tLOWER(PRODUCT)\n");
  auto keys = Lines(RunCommand(dump + " --tag excel2"));
  ASSERT_EQ(keys.size(), ours.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    // Bytes outside printable ASCII appear as \xNN; compare those lines by record only.
    if (ours[i].find_first_of("\x80\x81\x84\x8E\x94\x99\x9A\xE1") != std::string::npos) {
      EXPECT_EQ(keys[i].substr(0, keys[i].find('\t')), ours[i].substr(0, ours[i].find('\t')));
      EXPECT_NE(keys[i].find("\\x"), std::string::npos);
    } else {
      EXPECT_EQ(keys[i], ours[i]);
    }
  }
  auto listing = RunCommand(dump);
  EXPECT_NE(listing.find("Records: 320"), std::string::npos);
  EXPECT_NE(listing.find("     37 *|"), std::string::npos);  // a deleted record is marked
  auto bytes = ReadBytes(Path("PRODUCT.DBF"));
  // Setting the record length to 78, one less than the 79 the fields need, must make xbdump refuse
  // the table.
  PutLe16(&bytes[D::kRecordLength], 78);
  WriteBytes(Path("PRODUCT.DBF"), bytes);
  int status = 0;
  auto err = RunCommand(dump + " 2>&1", &status);
  // xbdump must signal the damage through a nonzero exit status as well as the message.
  EXPECT_NE(status, 0);
  EXPECT_EQ(err, "xbdump: " + Path("PRODUCT.DBF") +
                     ": Corruption detected: record length 78 does not match the fields (79)\n");
}

// The newer field types as the independent readers see what the writer stored: dbfread
// knows dBASE 7's +, @ and O, V and the null flags; python3-dbf knows Visual FoxPro
// nulls (it gives every field a null bit, which agrees when every field is nullable).
TEST_F(IndependentReadersTest, PythonReadersReadTheNewerFieldTypes) {
  const std::string script =
      std::string(XB_SOURCE_DIR) + "/tests/tables/readers/read_field_types.py";
  auto at = [](int y, int m, int d, int32_t ms) {
    return xb::Value::FromArray(
        {xb::Value::FromDate(xb::Date::FromYmd(y, m, d)), xb::Value::Number(ms)});
  };
  {
    TableSpec spec;
    spec.fields = {{"ID", '+', 0, 0},   {"AT", '@', 0, 0},    {"RATE", 'O', 0, 3},
                   {"NAME", 'V', 6, 0}, {"STAMP", 'T', 0, 0}, {"COUNT", 'I', 0, 0}};
    TableWriter w(spec);
    // 86399000 ms is 23:59:59.000 and 49530000 ms is 13:45:30.000, so both readers'
    // second-precision texts match exactly.
    ASSERT_TRUE(
        w.Append({xb::Value::Number(1), at(1999, 12, 31, 86399000), xb::Value::Number(-0.125, 3),
                  xb::Value::Text("abcdef"), at(2008, 12, 9, 49530000), xb::Value::Number(42)}));
    // An empty date in a T field is expected to come out of dbfread as NULL.
    ASSERT_TRUE(w.Append({xb::Value::Number(2147483647), at(1, 1, 1, 1000),
                          xb::Value::Number(1e15, 3), xb::Value::Text("ABCDEF"),
                          xb::Value::FromDate(xb::Date{}), xb::Value::Number(-7)}));
    ASSERT_EQ(w.Write(Path("D7.DBF")), "");
    int status = 0;
    auto lines =
        Lines(RunCommand("/usr/bin/python3 " + script + " dbfread " + Path("D7.DBF"), &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1.0000|1999-12-31T23:59:59|-0.1250|abcdef|2008-12-09T13:45:30|42.0000|00",
                         "2147483647.0000|0001-01-01T00:00:01|1000000000000000.0000|ABCDEF|NULL|"
                         "-7.0000|00"}));
  }
  {
    TableSpec spec;
    spec.version = 0x30;
    spec.code_page_mark = 0x03;
    // Every field is nullable, which matches python3-dbf's rule of one null bit for every field.
    spec.fields = {{"NAME", 'C', 8, 0, true},
                   {"QTY", 'N', 5, 0, true},
                   {"COUNT", 'I', 0, 0, true},
                   {"STAMP", 'T', 0, 0, true},
                   {"RATE", 'B', 0, 2, true}};
    TableWriter w(spec);
    ASSERT_TRUE(w.Append({xb::Value::Text("pen"), xb::Value::Number(7, 0), xb::Value::Number(42),
                          at(2008, 12, 9, 49530000), xb::Value::Number(2.5, 2)}));
    // A record appended with no values is expected to read back as null in every field, in the
    // other reader and in the engine.
    ASSERT_TRUE(w.Append({}));
    ASSERT_EQ(w.Write(Path("NULLS.DBF")), "");
    int status = 0;
    auto lines =
        Lines(RunCommand("/usr/bin/python3 " + script + " dbf " + Path("NULLS.DBF"), &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"pen|7.0000|42.0000|2008-12-09T13:45:30|2.5000",
                                               "NULL|NULL|NULL|NULL|NULL"}));
    ASSERT_TRUE(Open("NULLS.DBF"));
    // This reaches the second record, the one appended with no values.
    Skip(1);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(FieldValue(i).IsNil()) << i;
  }
}

}  // namespace
}  // namespace tables_test
