// The workbooks of the shipped sample tables, written by the built-in engine and read
// back by an independent reader (python3-xlrd with formatting). The whole of what the
// reader sees is also compared with the workbooks as a release of the engine wrote
// them (tests/export/golden/), so a change inside the engine leaves every cell's value
// and format as it was. Every cell the
// spreadsheet model records for the same run must be there with its value and font,
// the band filled, the title merged, the widths set and rows 1 and 2 frozen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "automation/server.h"
#include "shell/table_startup.h"
#include "tables/workarea.h"
#include "tests/export/export_fixture.h"
#include "tests/export/workbook_reader.h"

namespace export_test {
namespace {

class ReadBackTest : public ExportTest {
 protected:
  void OpenSamples(int order) {
    namespace fs = std::filesystem;
    fs::copy_file(std::string(XB_SOURCE_DIR) + "/data/PRODUCT.DBF", dir_ + "/PRODUCT.DBF");
    tables::SelectArea(1);
    tables::OpenOptions options;
    options.file = dir_ + "/PRODUCT.DBF";
    options.shared = false;
    ASSERT_TRUE(tables::OpenTable(options));
    tables::CreateOrders(shell::SampleTagRequests(shell::kProductTags));  // the program's tags
    tables::SetOrder(order);
  }
};

TEST_F(ReadBackTest, SampleWorkbooksAsAnIndependentReaderSeesThem) {
  struct Case {
    int sample;
    const char* file;
    const char* merge;
    std::vector<double> widths;
    int band_columns;
    std::vector<std::string> bottom_edges;  // row, column, line style (1 thin)
  };
  // The merged title takes A1's format across its range, so the line under the column
  // names reaches the title's last column.
  const Case cases[] = {
      {1, "Matrix.xls", "1 1 1 4", {5, 12, 10}, 12, {"1 1 1", "1 2 1", "1 3 1", "1 4 1"}},
      {2,
       "Invoice.xls",
       "1 1 1 5",
       {5, 12, 12, 10, 10},
       5,
       {"1 1 1", "1 2 1", "1 3 1", "1 4 1", "1 5 1"}},
      {3, "Product.xls", "1 1 1 3", {20, 10, 30}, 3, {"1 1 1", "1 2 1", "1 3 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The model's view of the run first, then the same run on the engine.
    model_ = std::make_shared<ModelState>();
    tables::CloseAll();
    std::filesystem::remove(dir_ + "/PRODUCT.DBF");
    std::filesystem::remove(dir_ + "/product.cdx");
    std::filesystem::remove(dir_ + "/PRODUCT.CDX");
    OpenSamples(c.sample);
    Run(c.sample);
    ASSERT_TRUE(errors_.empty());
    const SheetState expected = Sheet();
    automation::SetServerFactory(automation::DefaultCreateServer);
    ASSERT_EQ(automation::BackendFor("Excel.Application"), "built-in");
    tables::SelectArea(1);
    tables::SetOrder(c.sample);
    Run(c.sample);
    ASSERT_TRUE(errors_.empty());
    const std::string path = dir_ + "\\" + c.file;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const ReadBook book = ReadBack(path);

    EXPECT_EQ(book.sheets, "Excel-Test");
    EXPECT_EQ(book.merges, std::vector<std::string>{c.merge});
    EXPECT_EQ(book.frozen, "2 0");
    for (size_t i = 0; i < c.widths.size(); ++i) {
      // Stored with the cell padding added, as Excel does (10 characters: 10.71).
      const double width = book.widths.at(static_cast<int>(i) + 1);
      EXPECT_GE(width, c.widths[i]) << i;
      EXPECT_LT(width, c.widths[i] + 1) << i;
    }
    // The column definitions' text format, on the defined columns only.
    for (size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_EQ(book.column_formats.at(static_cast<int>(i) + 1), "@") << i;
    }
    EXPECT_EQ(book.column_formats.size(), c.widths.size());
    // The thin line under the column names of row 1 survives the merge of the title.
    EXPECT_EQ(book.bottom_edges, c.bottom_edges);
    size_t with_value = 0;
    for (const auto& [at, cell] : expected.cells) {
      if (cell.value.IsNil()) continue;
      ++with_value;
      SCOPED_TRACE("row " + std::to_string(at.first) + " column " + std::to_string(at.second));
      auto it = book.cells.find(at);
      ASSERT_NE(it, book.cells.end());
      const ReadCell& got = it->second;
      if (cell.value.IsNumber()) {
        EXPECT_EQ(got.value.substr(0, 1), "N");
        EXPECT_DOUBLE_EQ(std::stod(got.value.substr(1)), cell.value.number());
      } else {
        EXPECT_EQ(got.value, "T" + Hex(cell.value.text()));
      }
      EXPECT_EQ(got.bold, cell.bold.value_or(false) ? 1 : 0);
      if (cell.color) {
        EXPECT_EQ(got.color, Rgb(*cell.color));
      } else {
        EXPECT_TRUE(got.color == "-" || got.color == "000000") << got.color;  // automatic
      }
      EXPECT_EQ(got.size, cell.size.value_or(10));
      EXPECT_EQ(got.fill, cell.fill ? Rgb(*cell.fill) : "-");
    }
    EXPECT_EQ(book.cells.size(), with_value);  // nothing more
    // The header band: dark blue behind white.
    for (int col = 1; col <= c.band_columns; ++col) {
      EXPECT_EQ(book.cells.at({3, col}).fill, "000080");
    }
    // Product overview headers centred (xlrd: 2), its value column right (3).
    if (c.sample == 3) {
      EXPECT_EQ(book.cells.at({3, 1}).halign, 2);
      EXPECT_EQ(book.cells.at({4, 2}).halign, 3);
    }
    automation::SetServerFactory([this](const std::string&) {
      return automation::Created{NewModelApplication(model_), 0};
    });
  }
}

// What tests/export/dump_workbook.py prints of a workbook.
std::string DumpOf(const std::string& path) {
  const std::string command = "/usr/bin/python3 '" + std::string(XB_SOURCE_DIR) +
                              "/tests/export/dump_workbook.py' '" + path + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run the reader";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (rc != 0) out += "\nthe reader ended with " + std::to_string(rc);
  return out;
}

// XB_WRITE_GOLDEN=1 writes the files instead (from a build of the engine as it was).
TEST_F(ReadBackTest, SampleWorkbooksReadBackAsTheEngineWroteThemBefore) {
  automation::SetServerFactory(automation::DefaultCreateServer);
  ASSERT_EQ(automation::BackendFor("Excel.Application"), "built-in");
  const bool write = std::getenv("XB_WRITE_GOLDEN") != nullptr;
  const char* files[] = {"Matrix.xls", "Invoice.xls", "Product.xls"};
  for (int sample = 1; sample <= 3; ++sample) {
    const std::string file = files[sample - 1];
    SCOPED_TRACE(file);
    tables::CloseAll();
    std::filesystem::remove(dir_ + "/PRODUCT.DBF");
    std::filesystem::remove(dir_ + "/product.cdx");
    std::filesystem::remove(dir_ + "/PRODUCT.CDX");
    OpenSamples(sample);
    Run(sample);
    ASSERT_TRUE(errors_.empty());
    const std::string dump = DumpOf(dir_ + "\\" + file);
    const std::string golden = std::string(XB_SOURCE_DIR) + "/tests/export/golden/" + file + ".txt";
    if (write) {
      std::ofstream(golden, std::ios::binary) << dump;
      continue;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    ASSERT_GT(expected.str().size(), 1000u) << "a golden file with cells in it";
    // Line by line, so a difference names its cell.
    std::istringstream want(expected.str()), got(dump);
    std::string want_line, got_line;
    int line = 0;
    while (true) {
      const bool more_wanted = static_cast<bool>(std::getline(want, want_line));
      const bool more_got = static_cast<bool>(std::getline(got, got_line));
      ++line;
      if (!more_wanted && !more_got) break;
      ASSERT_EQ(more_got ? got_line : "(end)", more_wanted ? want_line : "(end)")
          << "line " << line;
    }
  }
  if (write) GTEST_SKIP() << "golden files written";
}

}  // namespace
}  // namespace export_test
