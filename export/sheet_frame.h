// The frame the three workers share: the workbook with its one sheet "Excel-Test", the
// column definitions, the merged title in row 1, rows 1 and 2 frozen, the header band
// in row 3, the record step with the meter one record ahead, and the ending (note a
// cancel, select A2, save under C_PFAD, report a missing file, show the application).
// Every value and every format is its own chain of automation calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/ole_auto.h"
#include "export/export_state.h"

namespace exporter {

struct ColumnDef {
  const char* name;
  int width;
  const char* format;
  int alignment;
};

struct SheetSpec {
  std::vector<ColumnDef> columns;
  const char* title;
  const char* title_range;
  const char* band_range;
  std::vector<const char*> headers;
  bool center_headers;
  const char* progress_field;
  const char* file_name;  // with its leading backslash
};

constexpr int kRed = 255;
constexpr int kBlue = 16711680;
constexpr int kDarkBlue = 8388608;
constexpr int kWhite = 16777215;
constexpr int kAlignCenter = -4108;
constexpr int kAlignLeft = -4131;
constexpr int kAlignRight = -4152;

// The positions of the fields a run reads, each found by its name once: the workers
// name fields with literals, which are known again by their address (a name given here
// must have static storage; debug builds check each hit), and the table of an area keeps
// its fields while the run lasts. A field the table lacks is not kept, so every read of
// it goes by name (and raises, as such a read does).
class FieldPositions {
 public:
  int Of(const char* field);

 private:
  struct Entry {
    const char* name;
    int area;
    int position;
  };
  static constexpr int kEntries = 8;
  Entry entries_[kEntries] = {};
  int count_ = 0;
};

class SheetFrame {
 public:
  SheetFrame(const SheetSpec& spec, Meter& meter, long total, TextLine& text, bool& cancel,
             ExportRun& run);
  ~SheetFrame();
  SheetFrame(const SheetFrame&) = delete;
  SheetFrame& operator=(const SheetFrame&) = delete;

  void Prepare();  // through the header band; row() is 3 afterwards
  // Skips to the next record and moves the meter; between the meter and the progress
  // text, within() runs (the overviews move to the next row there).
  void RecordStep(const std::function<void()>& within = {});
  // The test of the cancel flag between groups, with the message pass right before it
  // that takes in a press of Cancel.
  bool CancelRequested();
  void Finish();

  automation::OleAuto Cell(int row, int column) { return sheet_.Obj("Cells", row, column); }
  void CellValue(int row, int column, xb::Value v) {
    Cell(row, column).SetValue("Value", std::move(v));
  }
  void CellBold(int row, int column) { Cell(row, column).Obj("Font").Set("Bold", true); }
  void CellColor(int row, int column, int color) {
    Cell(row, column).Obj("Font").Set("Color", color);
  }
  void CellSize(int row, int column, int size) { Cell(row, column).Obj("Font").Set("Size", size); }
  void Select(int row, int column) { Cell(row, column).Invoke("Select"); }

  // Table text of the current record converted to Windows text; the same without its
  // leading blanks.
  std::string Ansi(const char* field) const;
  std::string AnsiLTrimmed(const char* field) const;
  // AnsiLTrimmed in the frame's own buffer, valid until the next call: the progress
  // text of every record.
  const std::string& ProgressText(const char* field);

  int row = 3;

 private:
  const SheetSpec& spec_;
  Meter& meter_;
  long total_;
  TextLine& text_;
  bool& cancel_;
  ExportRun& run_;
  automation::OleAuto app_, book_, sheet_, window_;
  FieldPositions* outer_fields_;
  FieldPositions fields_;
  std::string progress_;
  // What progress_ was made from: the field, the table's code page and the stored text.
  const char* progress_field_ = nullptr;
  int progress_code_page_ = 0;
  std::string progress_stored_;
};

// Blanks removed at the end.
std::string RTrim(const std::string& s);
// The field functions below find a field's position once per run while a frame exists
// (see FieldPositions: the names given must have static storage), else by name on each
// call.
// The stored text of a field of the current record of the current area.
std::string FieldText(const char* field);
// The exact comparison of text with the stored text of a field, made in place.
bool FieldEquals(const std::string& text, const char* field);
double FieldNumber(const char* field);
bool FileExists(const std::string& path);
// The value text of the current record and the total text of a sum of VALUE. When the
// VALUE was read (the table has it), RecordValueText also hands over the number it read:
// the record's VALUE, without another read.
std::string RecordValueText(std::optional<double>* value = nullptr);
std::string GroupTotalText(double total);

}  // namespace exporter
