/*
 * Implements the export test fixture: a host that runs each meter action inline and records
 * everything the exporter reports, plus the per-test setup. SetUp points the module state at a
 * fresh temporary directory and routes errors and server creation into the fixture. MakeTable and
 * Run follow SetUp. Run clears the cached sheets, so the next Sheets() call reads either the
 * model's recorded state or, on the engine backend, the file that the last sample saved. TearDown
 * puts back the previous server factory and error handler, then deletes the files.
 */
#include "tests/export/export_fixture.h"

#include <filesystem>
#include <random>

#include "shell/table_startup.h"
#include "tables/table_writer.h"
#include "tables/workarea.h"
#ifdef XB_ENGINE_READBACK
#include "tests/export/workbook_reader.h"
#include "workbook/application.h"
#endif

namespace export_test {

// The action runs synchronously, with this object serving as both meter and text line. cancel_
// points at a local flag only while the action runs, so ProcessMessages can set it. It is cleared
// afterwards so that a later pass cannot write through a pointer to a finished stack frame. The
// return value is true when Cancel was taken in.
bool RecordingHost::RunMeter(const MeterAction& action, const std::string& message,
                             const std::string& title) {
  titles.push_back(title);
  messages.push_back(message);
  bool cancel = false;
  cancel_ = &cancel;
  action(*this, *this, cancel);
  cancel_ = nullptr;
  // A Cancel that no pass took in is dropped here, so it does not carry over into the next meter.
  cancel_pending_ = false;
  return cancel;
}

// Every pass except kBeforeCancelTest increments passes before the comparison, so cancel_at_pass =
// 0 never presses Cancel. With cancel_at_pass = 3 and hold_record_passes set, the third pass arms
// the cancel, but kAfterRecord passes cannot deliver it. The next kBeforeCancelTest pass sets the
// flag instead.
void RecordingHost::ProcessMessages(exporter::MessagePass pass) {
  const bool before_test = pass == exporter::MessagePass::kBeforeCancelTest;
  if (before_test) {
    ++cancel_tests;
  } else {
    ++passes;
    cancel_pending_ = cancel_pending_ || passes == cancel_at_pass;
  }
  const bool goes_through = pass != exporter::MessagePass::kAfterRecord || !hold_record_passes;
  if (cancel_ && cancel_pending_ && goes_through) {
    *cancel_ = true;
    cancel_pending_ = false;
  }
  if (on_pass && !before_test) on_pass();
}

void RecordingHost::Alert(const std::string& text, const std::string& title) {
  alerts.push_back(title + "|" + text);
}

// The directory name joins two random_device draws so tests running side by side do not collide.
// create_directory returns false for an existing path, which fails the test. The error handler
// records each error and returns substitute_, read at call time so a test can change it. The
// factory reads model_ on each creation, so a model swapped in later is used by the next run.
void ExportTest::SetUp() {
  std::random_device random;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("export_test_" + std::to_string(random()) + std::to_string(random()));
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  dir_ = dir.string();
  main_.C_PFAD = dir_;
  shell::SetMain(&main_);
  previous_handler_ = xb::SetErrorHandler([this](xb::Error& e) {
    errors_.push_back(e);
    return substitute_;
  });
  previous_factory_ = automation::SetServerFactory([this](const std::string& prog_id) {
    EXPECT_EQ(prog_id, "Excel.Application");
    return automation::Created{NewModelApplication(model_), 0};
  });
}

void ExportTest::TearDown() {
  tables::CloseAll();
  automation::SetServerFactory(previous_factory_);
  xb::SetErrorHandler(previous_handler_);
  shell::SetMain(nullptr);
  // Natively C_PFAD + "\\Matrix.xls" names a file beside the directory.
  for (const char* name : {"Matrix.xls", "Invoice.xls", "Product.xls"}) {
    std::filesystem::remove(dir_ + "\\" + name);
  }
  // Removes the directory and everything left inside it.
  std::filesystem::remove_all(dir_);
}

namespace {

// Valid only for samples 1 to 3. A zero last_sample_ must not reach it, which SavedCount checks
// first.
const char* FileOf(int sample) {
  static const char* const names[] = {"Matrix.xls", "Invoice.xls", "Product.xls"};
  return names[sample - 1];
}

}  // namespace

void ExportTest::Run(int sample) {
  last_sample_ = sample;
  sheets_.clear();
  exporter::RunExport(sample, host_);
}

// Each application the engine creates is kept in engine_app_, so LeftVisible can still query it
// after the run. Without read-back support the test fails here.
void ExportTest::UseEngine(int sheets_in_new_workbook) {
#ifdef XB_ENGINE_READBACK
  backend_ = Backend::kEngine;
  automation::SetServerFactory([this, sheets_in_new_workbook](const std::string& prog_id) {
    EXPECT_EQ(prog_id, "Excel.Application");
    wb::Options options;
    options.sheets_in_new_workbook = sheets_in_new_workbook;
    engine_app_ = wb::NewApplication(options);
    return automation::Created{engine_app_, 0};
  });
#else
  (void)sheets_in_new_workbook;
  GTEST_FAIL() << "the built-in engine's files are read back natively only";
#endif
}

// For the model, a new ModelState is enough because the factory reads model_ when called. For the
// engine, the sample files are removed so that SavedCount and Sheets do not see the previous run.
// The factory is also installed again with the new sheet count.
void ExportTest::FreshSpreadsheet(int sheets_in_new_workbook) {
  sheets_.clear();
  if (backend_ == Backend::kModel) {
    model_ = std::make_shared<ModelState>();
    model_->sheets_in_new_workbook = sheets_in_new_workbook;
    return;
  }
  for (int sample = 1; sample <= 3; ++sample) {
    std::filesystem::remove(dir_ + "\\" + FileOf(sample));
  }
  engine_app_.reset();
  UseEngine(sheets_in_new_workbook);
}

const std::vector<SheetState>& ExportTest::Sheets() {
  // Taken once after each run, so references to a sheet stay valid until the next one.
  if (!sheets_.empty()) return sheets_;
  if (backend_ == Backend::kModel) {
    for (const auto& sheet : model_->sheets) sheets_.push_back(*sheet);
  } else {
#ifdef XB_ENGINE_READBACK
    const std::string path = dir_ + "\\" + FileOf(last_sample_);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    sheets_ = AsSheets(ReadBack(path));
#endif
  }
  return sheets_;
}

size_t ExportTest::SavedCount() const {
  if (backend_ == Backend::kModel) return model_->saved_paths.size();
  // On the engine this counts at most one save: whether the last sample's file exists.
  // last_sample_ == 0 short-circuits to 0.
  return last_sample_ && std::filesystem::exists(dir_ + "\\" + FileOf(last_sample_)) ? 1 : 0;
}

bool ExportTest::LeftVisible() const {
  if (backend_ == Backend::kModel) return model_->visible;
  if (!engine_app_) return false;
  const automation::CallResult visible =
      engine_app_->Invoke("Visible", automation::CallKind::kGet, {});
  // Counts as visible only if the Get succeeded and returned a logical true; any failure reads as
  // hidden.
  return visible.ok() && visible.value.IsLogical() && visible.value.logical();
}

// Each row supplies values for the first five fields in order; INV_DATE is given none. The table
// is opened exclusively in area 1, gets the program's tags, is set to the given order and moved to
// the top. No error may have been reported along the way.
void ExportTest::MakeTable(const std::vector<Row>& rows, int order, uint8_t code_page_mark) {
  tables::TableSpec spec;
  spec.code_page_mark = code_page_mark;
  spec.fields = {{"ID_NR", 'N', 5, 0},    {"CUSTOMER", 'C', 30, 0}, {"PRODUCT", 'C', 15, 0},
                 {"INVOICE", 'C', 10, 0}, {"VALUE", 'N', 10, 2},    {"INV_DATE", 'D', 8, 0}};
  tables::TableWriter writer(spec);
  for (const Row& r : rows) {
    ASSERT_TRUE(writer.Append({xb::Value::Number(r.id, 0), xb::Value::Text(r.customer),
                               xb::Value::Text(r.product), xb::Value::Text(r.invoice),
                               xb::Value::Number(r.value, 2)}));
  }
  const std::string path = dir_ + "/PRODUCT.DBF";
  ASSERT_EQ(writer.Write(path), "");
  tables::SelectArea(1);
  tables::OpenOptions options;
  options.file = path;
  options.shared = false;
  ASSERT_TRUE(tables::OpenTable(options));
  tables::CreateOrders(shell::SampleTagRequests(shell::kProductTags));  // the program's tags
  tables::SetOrder(order);
  tables::GoTop();
  ASSERT_TRUE(errors_.empty());
}

// Unset font attributes compare as their defaults: bold false, color 0, and the size falls back to
// the sheet-wide all_size. want.number decides whether the cell must hold a number or text.
void ExpectCells(const SheetState& sheet, const std::vector<Cell>& cells) {
  for (const Cell& want : cells) {
    SCOPED_TRACE("row " + std::to_string(want.row) + " column " + std::to_string(want.column));
    auto it = sheet.cells.find({want.row, want.column});
    ASSERT_NE(it, sheet.cells.end());
    const CellState& got = it->second;
    if (want.number) {
      ASSERT_TRUE(got.value.IsNumber());
      EXPECT_EQ(got.value.number(), *want.number);
    } else {
      ASSERT_TRUE(got.value.IsText());
      EXPECT_EQ(got.value.text(), want.text);
    }
    EXPECT_EQ(got.bold.value_or(false), want.bold);
    EXPECT_EQ(got.color.value_or(0), want.color);
    EXPECT_EQ(got.size.value_or(sheet.all_size), want.size);
  }
}

// Cells can exist with a nil value, for example when a font was set on an empty cell. These are
// skipped, so only cells with a value are listed, in the map's iteration order.
std::vector<std::pair<int, int>> FilledCells(const SheetState& sheet) {
  std::vector<std::pair<int, int>> out;
  for (const auto& [at, cell] : sheet.cells) {
    if (!cell.value.IsNil()) out.push_back(at);
  }
  return out;
}

}  // namespace export_test
