// The export tests' fixture: PRODUCT.DBF written into a private directory with the
// three tags of the program, the module-wide state with C_PFAD there, a host that runs
// the meter action directly and can press Cancel at a chosen message pass, and the
// spreadsheet model (or the real engine) behind the automation layer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "automation/server.h"
#include "export/export_run.h"
#include "runtime/error.h"
#include "shell/main_state.h"
#include "tests/export/sheet_model.h"

namespace export_test {

struct Row {
  int id;
  std::string customer;
  std::string product;
  std::string invoice;
  double value;
};

class RecordingHost : public exporter::ExportHost, exporter::Meter, exporter::TextLine {
 public:
  bool RunMeter(const MeterAction& action, const std::string& message,
                const std::string& title) override;
  void ProcessMessages(exporter::MessagePass pass) override;
  void Alert(const std::string& text, const std::string& title) override;
  void OpenClipboard() override { ++clipboard_opened; }
  void CloseClipboard() override { ++clipboard_closed; }
  void SetTotal(long total) override { totals.push_back(total); }
  void Set(long position) override { positions.push_back(position); }
  void SetText(const std::string& text) override { texts.push_back(text); }

  // The message pass (1 = after the preparation, then one per record) during which
  // Cancel is pressed; it is taken in by the first pass that goes through from then on.
  int cancel_at_pass = 0;
  // Passes after a record do nothing, as when a host paces them and its clock has not
  // moved on: only the passes after the preparation and before the cancel tests work.
  bool hold_record_passes = false;
  std::function<void()> on_pass;  // called at every counted pass (not before a cancel test)
  int passes = 0;                 // after the preparation and after each record
  int cancel_tests = 0;           // right before the cancel flag is tested
  std::vector<std::string> titles, messages, alerts, texts;
  std::vector<long> totals, positions;
  int clipboard_opened = 0, clipboard_closed = 0;

 private:
  bool* cancel_ = nullptr;
  bool cancel_pending_ = false;
};

// The spreadsheet behind the automation layer: the model, which records every call's
// effect, or the built-in engine, whose saved file is read back by python3-xlrd.
enum class Backend { kModel, kEngine };
inline void PrintTo(Backend b, std::ostream* os) {
  *os << (b == Backend::kModel ? "the model" : "the built-in engine");
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes PRODUCT.DBF with these rows, opens it in area 1 with its tags and sets order.
  void MakeTable(const std::vector<Row>& rows, int order, uint8_t code_page_mark = 0);
  void Run(int sample);
  // From now on the workers run on the built-in engine, whose new workbooks have this
  // many sheets (natively only, where xlrd reads the files back).
  void UseEngine(int sheets_in_new_workbook = 3);
  // A new spreadsheet for the next run: the model's state, or no saved files left.
  void FreshSpreadsheet(int sheets_in_new_workbook = 3);
  // The last run's sheets: as the model recorded them, or as read back from its file.
  const std::vector<SheetState>& Sheets();
  const SheetState& Sheet() { return Sheets().at(0); }
  // How often the last runs saved (the engine: whether the last sample's file exists).
  size_t SavedCount() const;
  bool LeftVisible() const;

  std::string dir_;
  shell::MainState main_;
  RecordingHost host_;
  std::shared_ptr<ModelState> model_ = std::make_shared<ModelState>();
  std::vector<xb::Error> errors_;
  xb::Value substitute_;
  automation::ServerFactory previous_factory_;
  Backend backend_ = Backend::kModel;
  int last_sample_ = 0;
  xb::Ref<automation::Dispatchable> engine_app_;  // the last application the engine made
  std::vector<SheetState> sheets_;
  xb::ErrorHandler previous_handler_;
};

// One expected cell: text or number, and its font.
struct Cell {
  int row, column;
  std::string text;
  std::optional<double> number;
  bool bold;
  int color;
  double size;
};

void ExpectCells(const SheetState& sheet, const std::vector<Cell>& cells);
// The cells holding a value, as (row, column) pairs in order.
std::vector<std::pair<int, int>> FilledCells(const SheetState& sheet);

}  // namespace export_test
