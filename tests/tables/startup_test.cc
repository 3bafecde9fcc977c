// The table start-up as the program runs it: first and second start, a foreign tag,
// neighbours in order 2, the key of a small number, a missing table.
#include <filesystem>

#include "shell/table_startup.h"
#include "table_fixture.h"
#include "tables/cdx_format.h"
#include "tables/dbf_format.h"

namespace tables_test {
namespace {

using namespace tables;
namespace D = dbf_layout;  // the table header's offsets

class StartupTest : public TableTest {
 protected:
  // Runs the program's start-up with the test directory as working directory.
  void Start() {
    // Switches the working directory so the start-up's relative file names resolve in the test
    // directory, then restores it.
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    shell::OpenSampleTables();
    std::filesystem::current_path(saved);
  }
  std::vector<std::string> Tags(int area) {
    std::vector<std::string> out;
    // Tag numbers start at 1. The loop stops at the first number that gives an empty name.
    for (int k = 1; !OrderTagName(area, k).empty(); ++k) out.push_back(OrderTagName(area, k));
    return out;
  }
};

TEST_F(StartupTest, FirstStartCreatesIndexesAndMarksHeaders) {
  WriteSamples();
  // Before the first start, the table header's production-index flag is clear. The first start
  // must set it in both tables.
  ASSERT_EQ(ReadBytes(Path("PRODUCT.DBF"))[D::kTableFlags] & kProductionIndexFlag, 0);
  Start();
  EXPECT_TRUE(recorder_.errors.empty());
  // Start-up leaves area 2 selected, with area 1's controlling order set to 3.
  EXPECT_EQ(CurrentArea(), 2);
  EXPECT_EQ(Tags(1), (std::vector<std::string>{"EXCEL1", "EXCEL2", "EXCEL3"}));
  EXPECT_EQ(Tags(2), (std::vector<std::string>{"ID", "CUSTOMER", "PRODUCT"}));
  EXPECT_EQ(OrderKeyText(1, 2), "LOWER(CUSTOMER) + INVOICE ");
  EXPECT_EQ(CurrentOrder(1), 3);
  EXPECT_EQ(Alias(1), "PRODUCT");
  EXPECT_EQ(Alias(2), "PRODUCT1");
  CloseAll();
  EXPECT_TRUE(Exists(Path("PRODUCT.cdx")));
  EXPECT_TRUE(Exists(Path("PRODUCT1.cdx")));
  EXPECT_EQ(ReadBytes(Path("PRODUCT.DBF"))[D::kTableFlags] & kProductionIndexFlag, 1);
  EXPECT_EQ(ReadBytes(Path("PRODUCT1.DBF"))[D::kTableFlags] & kProductionIndexFlag, 1);
}

TEST_F(StartupTest, SecondStartOpensIndexWithTableAndKeepsOrderNumbers) {
  WriteSamples();
  Start();
  CloseAll();
  auto table_after_first = ReadBytes(Path("PRODUCT.DBF"));
  auto index_after_first = ReadBytes(Path("PRODUCT.cdx"));
  SelectArea(1);
  // Reopening the table opens its index with it: three orders, no controlling order, and
  // positioned at record 1.
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  EXPECT_EQ(OrderCount(), 3);    // opened with the table
  EXPECT_EQ(CurrentOrder(), 0);  // no controlling order
  EXPECT_EQ(RecNo(), 1);
  CloseAll();
  // Five more starts must reuse the index. They may not write to the table, and the index must not
  // grow.
  for (int run = 0; run < 5; ++run) {
    Start();
    EXPECT_EQ(Tags(1), (std::vector<std::string>{"EXCEL1", "EXCEL2", "EXCEL3"}));
    CloseAll();
  }
  EXPECT_TRUE(recorder_.errors.empty());
  EXPECT_EQ(ReadBytes(Path("PRODUCT.DBF")), table_after_first);                // no further writes
  EXPECT_EQ(ReadBytes(Path("PRODUCT.cdx")).size(), index_after_first.size());  // no growth
}

TEST_F(StartupTest, ForeignTagStaysInFront) {
  WriteSamples();
  SelectArea(1);
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  // A tag made before start-up is stored under an upper-case name. It stays first, and the
  // start-up's three tags follow it.
  ASSERT_TRUE(CreateOrder("", "byvalue", "VALUE", KeyField("VALUE")));
  CloseAll();
  Start();
  EXPECT_EQ(Tags(1), (std::vector<std::string>{"BYVALUE", "EXCEL1", "EXCEL2", "EXCEL3"}));
  // The foreign tag keeps its keys: numeric, ascending.
  SelectArea(1);
  SetOrder(1);
  GoTop();
  // Starting far below any value lets the first record pass the ascending check.
  double last = -1e300;
  long n = 0;
  while (!Eof()) {
    double v = FieldValue("VALUE").number();
    EXPECT_LE(last, v);
    last = v;
    Skip(1);
    ++n;
  }
  // The walk must visit every record once.
  EXPECT_EQ(n, RecCount());
}

TEST_F(StartupTest, CaseDifferingCustomersAreNeighboursInOrderTwo) {
  WriteSamples();
  Start();
  SelectArea(1);
  SetOrder(2);
  GoTop();
  std::vector<std::pair<std::string, std::string>> rows;
  while (!Eof()) {
    rows.push_back({FieldValue("CUSTOMER").text(), FieldValue("INVOICE").text()});
    Skip(1);
  }
  ASSERT_EQ(rows.size(), size_t(RecCount()));
  // Every "meyer gmbh" row, whatever its case, forms one run sorted by invoice.
  size_t first = rows.size(), last = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (LowerAscii(rows[i].first).rfind("meyer gmbh", 0) == 0) {
      first = std::min(first, i);
      last = i;
    }
  ASSERT_LT(first, last);
  bool saw_upper = false, saw_mixed = false;
  // All rows between the first and last "meyer gmbh" must match it in some case, with invoices
  // ascending. Both upper-case and mixed-case spellings must appear.
  for (size_t i = first; i <= last; ++i) {
    EXPECT_EQ(LowerAscii(rows[i].first).rfind("meyer gmbh", 0), 0u) << i;
    if (i > first) {
      EXPECT_LE(rows[i - 1].second, rows[i].second);
    }
    saw_upper |= rows[i].first.rfind("MEYER", 0) == 0;
    saw_mixed |= rows[i].first.rfind("Meyer", 0) == 0;
  }
  EXPECT_TRUE(saw_upper && saw_mixed);
}

TEST_F(StartupTest, KeyOfSevenInWidthFive) {
  WriteSamples();
  SelectArea(1);
  ASSERT_TRUE(Open("PRODUCT.DBF"));
  ASSERT_EQ(FieldWidth(FieldPosition("ID_NR")), 5);
  bool found = false;
  for (GoTop(); !Eof(); Skip(1))
    if (FieldValue("ID_NR").number() == 7) {
      // The STR key of 7 in width 5 is right-aligned: four blanks, then the digit.
      EXPECT_EQ(KeyStr("ID_NR")()->text(), "    7");
      found = true;
      break;
    }
  EXPECT_TRUE(found);
  // One past the last record is the empty record, whose key still fills the field width.
  GoTo(RecCount() + 1);
  EXPECT_EQ(KeyStr("ID_NR")()->text(), "    0");  // the empty record still has the width
  EXPECT_EQ(KeyConcat({KeyLower("CUSTOMER"), KeyField("INVOICE")})()->text().size(), 40u);
}

TEST_F(StartupTest, MissingTableRaisesOpenErrorThenEmptyAreaErrors) {
  // No tables were written here, so the start-up runs against a missing table.
  Start();
  ASSERT_GE(recorder_.errors.size(), 4u);
  const xb::Error& open = recorder_.errors[0];
  // The first error is the open failure: code 21, sub-code 1001, OS code 2. Both Retry and Default
  // are offered.
  EXPECT_EQ(open.gen_code, 21);
  EXPECT_EQ(open.sub_code.number(), 1001);
  EXPECT_EQ(open.os_code, 2);
  EXPECT_EQ(open.file_name, "PRODUCT.DBF");
  EXPECT_TRUE(open.can_retry && open.can_default);
  // Each of the three CREATEORDER calls on the empty area then raises error 35, sub-code 2001. No
  // index file is created.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(recorder_.errors[size_t(i)].gen_code, 35);
    EXPECT_EQ(recorder_.errors[size_t(i)].sub_system.text(), "DBCMD");
    EXPECT_EQ(recorder_.errors[size_t(i)].sub_code.number(), 2001);
    EXPECT_EQ(recorder_.errors[size_t(i)].operation, "CREATEORDER");
    EXPECT_TRUE(recorder_.errors[size_t(i)].can_default);
  }
  EXPECT_FALSE(Exists(Path("PRODUCT.cdx")));
  SelectArea(1);
  EXPECT_EQ(RecCount(), 0);
  EXPECT_TRUE(Eof());
  EXPECT_EQ(Alias(), "");
}

}  // namespace
}  // namespace tables_test
