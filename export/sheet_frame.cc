/*
 * Reads fields of the current record and builds a spreadsheet through automation calls for the
 * export workers. While a SheetFrame lives, the file-level run_fields points at its
 * FieldPositions, so the field functions find each position once; without a frame they ask the
 * table on every call. A worker creates the frame and calls Prepare once. It then calls RecordStep
 * per record and CancelRequested between groups, and Finish last. RecordStep moves the table, NPOS
 * and the meter together.
 */
#include "export/sheet_frame.h"

#include <cassert>

#include "export/value_text.h"
#include "platform/env.h"
#include "runtime/call_chain.h"
#include "runtime/oem_text.h"
#include "runtime/same_bytes.h"
#include "runtime/text_compare.h"
#include "shell/main_state.h"
#include "tables/workarea.h"

namespace exporter {

namespace {

constexpr int kNameRow = 1;
// Selecting row 3 before FreezePanes freezes rows 1 and 2.
constexpr int kFreezeRow = kNameRow + 2;
constexpr int kBottomEdge = 9;
constexpr int kContinuous = 1;
constexpr int kThin = 2;
constexpr int kAutomaticColor = -4105;

}  // namespace

// Only spaces are removed; an all-blank text becomes empty.
std::string RTrim(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return s.substr(0, end);
}

namespace {

// The positions of the run under way; null outside a run.
FieldPositions* run_fields = nullptr;

int PositionOf(const char* field) {
  // Without a frame, each call asks the table.
  return run_fields ? run_fields->Of(field) : tables::FieldPosition(field);
}

// The stored text of a field of the current record: a character field seen in place,
// any other through FieldValue (into `other`), which gives its value or raises.
std::string_view FieldView(const char* field, std::string& other) {
  // The view points into the table or into other, so a caller keeps other alive while it uses the
  // view; FieldText copies it for that reason.
  std::string_view view;
  if (tables::FieldChars(PositionOf(field), &view)) return view;
  other = tables::FieldValue(field).text();
  return other;
}

}  // namespace

int FieldPositions::Of(const char* field) {
  if (!tables::IsOpen()) return 0;  // as FieldPosition answers then
  const int area = tables::CurrentArea();
  for (int i = 0; i < count_; ++i) {
    // Names match by address, not by text, so the same name from another literal adds its own
    // entry. The area is part of the key because each area has its own table.
    if (entries_[i].name == field && entries_[i].area == area) {
      assert(tables::FieldPosition(field) == entries_[i].position);
      return entries_[i].position;
    }
  }
  const int position = tables::FieldPosition(field);
  // A field not found (0) is never kept, and once all eight entries are used, further fields are
  // looked up on every call.
  if (position != 0 && count_ < kEntries) entries_[count_++] = {field, area, position};
  return position;
}

std::string FieldText(const char* field) {
  std::string other;
  return std::string(FieldView(field, other));
}

bool FieldEquals(const std::string& text, const char* field) {
  std::string other;
  return xb::TextEqualsExact(text, FieldView(field, other));
}

double FieldNumber(const char* field) {
  const int position = PositionOf(field);
  // Position 0 falls back to the lookup by name.
  return (position ? tables::FieldValue(position) : tables::FieldValue(field)).number();
}

bool FileExists(const std::string& path) {
  return platform::CurrentEnv()->FileExists(path);
}

std::string RecordValueText(std::optional<double>* read) {
  // Read by position, found once; a missing field raises through the lookup by name.
  const int field = PositionOf("VALUE");
  std::string_view stored;
  double stored_value = 0;
  // Stored characters that StoredAsWritten accepts for the field's decimals go to the sheet as
  // they are, and the number it parsed is handed back.
  if (field && tables::FieldNumberChars(field, &stored) &&
      StoredAsWritten(stored, tables::FieldDecimals(field), &stored_value)) {
    if (read) *read = stored_value;
    return std::string(stored);
  }
  const double value = field ? tables::FieldValue(field).number() : FieldNumber("VALUE");
  // Without a position nothing is handed back, so the caller reads VALUE by name itself.
  if (read && field) *read = value;
  return ValueText(value, tables::FieldWidth(field), tables::FieldDecimals(field));
}

std::string GroupTotalText(double total) {
  return TotalText(total, tables::FieldDecimals(PositionOf("VALUE")));
}

SheetFrame::SheetFrame(const SheetSpec& spec, Meter& meter, long total, TextLine& text,
                       bool& cancel, ExportRun& run)
    : spec_(spec),
      meter_(meter),
      total_(total),
      text_(text),
      cancel_(cancel),
      run_(run),
      outer_fields_(run_fields) {
  // The previous pointer is kept and restored by the destructor, so a nested frame gives the outer
  // one back; copying is deleted because run_fields holds the address of fields_.
  run_fields = &fields_;
}

SheetFrame::~SheetFrame() {
  run_fields = outer_fields_;
}

std::string SheetFrame::Ansi(const char* field) const {
  std::string other;
  return xb::TableTextToAnsi(FieldView(field, other), tables::CodePage());
}

namespace {

void EraseLeadingBlanks(std::string& text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  text.erase(0, start);
}

}  // namespace

std::string SheetFrame::AnsiLTrimmed(const char* field) const {
  std::string text = Ansi(field);
  EraseLeadingBlanks(text);
  return text;
}

const std::string& SheetFrame::ProgressText(const char* field) {
  std::string other;
  const std::string_view stored = FieldView(field, other);
  // A group's records share the text: converted once, when it changes.
  const int code_page = tables::CodePage();
  if (progress_field_ == field && progress_code_page_ == code_page &&
      xb::SameBytes(stored, progress_stored_))
    return progress_;
  progress_field_ = field;
  progress_code_page_ = code_page;
  progress_stored_.assign(stored);
  xb::TableTextToAnsi(stored, code_page, &progress_);
  EraseLeadingBlanks(progress_);
  return progress_;
}

void SheetFrame::Prepare() {
  XB_PROC("SHEETFRAME:PREPARE");
  app_ = automation::OleAuto::New("Excel.Application");
  XB_LINE();
  book_ = app_.Obj("Workbooks").Obj("Add");
  // The first sheet stays: it is the active one, later ones move up as they go.
  const long sheets = static_cast<long>(app_.Obj("Sheets").Invoke("Count").number());
  // Worksheets(2) is deleted each time because later sheets move down: 3 sheets need two deletes
  // at index 2, which leaves sheet 1.
  for (long i = 1; i < sheets; ++i) app_.Obj("Worksheets", 2).Invoke("Delete");
  app_.Set("DisplayAlerts", false);
  XB_LINE();
  sheet_ = app_.Obj("ActiveSheet");
  window_ = app_.Obj("ActiveWindow");
  sheet_.Set("Name", "Excel-Test");
  Select(kFreezeRow, 1);
  window_.Set("FreezePanes", true);
  sheet_.Obj("Cells").Obj("Font").Set("Size", 10);
  sheet_.Obj("Cells").Obj("Font").Set("Name", "Arial");
  XB_LINE();
  const int count = static_cast<int>(spec_.columns.size());
  for (int i = 1; i <= count; ++i) {
    const ColumnDef& def = spec_.columns[i - 1];
    // Row 1 gets each column's name; the title is then written into A1 and title_range is merged
    // over them.
    CellSize(kNameRow, i, 9);
    CellBold(kNameRow, i);
    CellValue(kNameRow, i, xb::Value::Text(def.name));
    sheet_.Obj("Columns", i).Set("HorizontalAlignment", def.alignment);
    sheet_.Obj("Columns", i).Set("ColumnWidth", def.width);
    sheet_.Obj("Columns", i).Set("NumberFormat", def.format);
  }
  // Single-digit rows and at most 26 columns, which is all the samples need.
  std::string names = "A";
  names += static_cast<char>(48 + kNameRow);
  names += ':';
  // Example: with 5 columns the range is "A1:E1"; 48 + 1 gives the digit '1' and 64 + 5 gives the
  // letter 'E'.
  names += static_cast<char>(64 + count);
  names += static_cast<char>(48 + kNameRow);
  sheet_.Obj("Range", names).Obj("Borders", kBottomEdge).Set("LineStyle", kContinuous);
  sheet_.Obj("Range", names).Obj("Borders", kBottomEdge).Set("Weight", kThin);
  sheet_.Obj("Range", names).Obj("Borders", kBottomEdge).Set("ColorIndex", kAutomaticColor);
  XB_LINE();
  text_.SetText(run_.main.CDATNAME1);
  meter_.SetTotal(total_);
  run_.host.ProcessMessages(MessagePass::kAfterPreparation);
  // NPOS starts at 1 and RecordStep adds one before moving the meter, so after the first record
  // the meter reads 2.
  run_.state.NPOS = 1;
  XB_LINE();
  CellSize(1, 1, 12);
  CellBold(1, 1);
  CellValue(1, 1, xb::Value::Text(spec_.title));
  Cell(1, 1).Set("HorizontalAlignment", kAlignLeft);
  sheet_.Obj("Range", spec_.title_range).Invoke("Merge");
  XB_LINE();
  // The header band row; workers add one before their first row, so the data starts on row 4.
  row = 3;
  sheet_.Obj("Range", spec_.band_range).Obj("Interior").Set("Color", kDarkBlue);
  sheet_.Obj("Range", spec_.band_range).Obj("Font").Set("Color", kWhite);
  sheet_.Obj("Range", spec_.band_range).Obj("Font").Set("Bold", true);
  sheet_.Obj("Range", spec_.band_range).Obj("Font").Set("Size", 10);
  for (size_t i = 0; i < spec_.headers.size(); ++i) {
    CellValue(row, static_cast<int>(i) + 1, xb::Value::Text(spec_.headers[i]));
  }
  if (spec_.center_headers) {
    for (size_t i = 0; i < spec_.headers.size(); ++i) {
      Cell(row, static_cast<int>(i) + 1).Set("HorizontalAlignment", kAlignCenter);
    }
  }
}

void SheetFrame::RecordStep(const std::function<void()>& within) {
  // The skip comes first, so the progress text and the worker's next test read the new record.
  tables::Skip(1);
  run_.state.NPOS += 1;
  meter_.Set(run_.state.NPOS);
  if (within) within();
  text_.SetText(ProgressText(spec_.progress_field));
  run_.host.ProcessMessages(MessagePass::kAfterRecord);
}

bool SheetFrame::CancelRequested() {
  run_.host.ProcessMessages(MessagePass::kBeforeCancelTest);
  return cancel_;
}

void SheetFrame::Finish() {
  XB_PROC("SHEETFRAME:FINISH");
  // A cancel is recorded in LGESENDE, which RunEntry reads for its alert; the sheet built so far
  // is still saved.
  if (CancelRequested()) run_.main.LGESENDE = true;
  run_.state.CFOUND = run_.main.C_PFAD + spec_.file_name;
  XB_LINE();
  Select(2, 1);
  book_.Invoke("SaveAs", run_.state.CFOUND);
  XB_LINE();
  // The file is checked after SaveAs through the platform environment; a missing file only leads
  // to an alert, and the application is made visible either way.
  if (!FileExists(run_.state.CFOUND)) {
    run_.host.Alert("The EXEL - Sheet : \r\n" + run_.state.CFOUND + "\r\nis not created !",
                    "ATTENTION");
  }
  app_.Set("Visible", true);
}

}  // namespace exporter
