/*
 * Serves the worksheet object of the automation model: Invoke looks a member name up in a table
 * built once and hands the call to one handler. The handler checks its arguments, parses A1-style
 * text where it is given, and answers with a range object over the sheet, with the sheet's name or
 * index, or with a call on its workbook. Handlers that need the workbook fail with one message
 * once the sheet's book reference is empty. Single cells come from CellRange, which reuses one
 * kept range object when nobody else holds it, so an export asking for cell after cell does not
 * make a new object each time.
 */
#include <cstring>

#include "workbook/member_table.h"
#include "workbook/objects.h"

namespace wb {

namespace {

// Parses a column given as letters ("A".."IV") into a 0-based index.
bool ParseColumnLetters(std::string_view text, size_t& i, int* column) {
  // Letters count as digits of base 26 running from 1, so "A" gives 1 and "IV" gives 9 * 26 + 22 =
  // 256, index 255. The check inside the loop stops at the first letter that would pass the last
  // column, before the value can grow further. Lower case is accepted.
  int value = 0;
  size_t start = i;
  while (i < text.size()) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    value = value * 26 + (c - 'A' + 1);
    if (value > kMaxColumns) return false;
    ++i;
  }
  // No letters at all is a failure, and i is then still where it began.
  if (i == start) return false;
  *column = value - 1;
  return true;
}

// Reads one A1 cell from position i on, with an optional $ before the letters and another before
// the digits. It leaves i after the last digit so that the caller can look for ':' or for the end.
// Row 0 and rows past kMaxRows fail; "$B$3" gives row 2, column 1.
bool ParseCell(std::string_view text, size_t& i, int* row, int* column) {
  if (i < text.size() && text[i] == '$') ++i;
  if (!ParseColumnLetters(text, i, column)) return false;
  if (i < text.size() && text[i] == '$') ++i;
  long value = 0;
  const size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value > kMaxRows) return false;
    ++i;
  }
  if (i == start || value < 1) return false;
  *row = int(value - 1);
  return true;
}

// Picks the message from the first limit broken: first a number below 1, then the row; otherwise
// the column is taken to be the one that is too large.
std::string LimitText(long row, long column) {
  if (row < 1 || column < 1) return "Rows and columns are numbered from 1.";
  if (row > kMaxRows)
    return "Row " + std::to_string(row) + " is past the last row of a worksheet (" +
           std::to_string(kMaxRows) + " rows).";
  return "Column " + std::to_string(column) + " is past the last column of a worksheet (" +
         std::to_string(kMaxColumns) + " columns).";
}

}  // namespace

// A second cell after ':' widens the single cell into a rectangle, and corners given in any order
// are sorted, so "C3:A1" gives rows 0..2 and columns 0..2. Anything left after the reference fails
// the whole text.
bool ParseReference(std::string_view text, Rect* rect) {
  size_t i = 0;
  Rect r;
  if (!ParseCell(text, i, &r.first_row, &r.first_column)) return false;
  r.last_row = r.first_row;
  r.last_column = r.first_column;
  if (i < text.size() && text[i] == ':') {
    ++i;
    if (!ParseCell(text, i, &r.last_row, &r.last_column)) return false;
    if (r.last_row < r.first_row) std::swap(r.last_row, r.first_row);
    if (r.last_column < r.first_column) std::swap(r.last_column, r.first_column);
  }
  if (i != text.size()) return false;
  *rect = r;
  return true;
}

namespace {

CallResult BookGone() {
  return Failure("The worksheet's workbook is gone.");
}

CallResult WholeSheet(SheetObject& sheet) {
  return ObjectResult(RangeObject::Make(
      xb::Ref<SheetObject>(&sheet), Area{Area::Kind::kAll, {0, 0, kMaxRows - 1, kMaxColumns - 1}}));
}

// Takes 1-based numbers as the object model gives them, and turns them into 0-based indexes only
// after every limit has been checked.
CallResult CellAt(SheetObject& sheet, long row, long column) {
  if (row < 1 || column < 1 || row > kMaxRows || column > kMaxColumns)
    return Failure(LimitText(row, column));
  const int r = int(row - 1), c = int(column - 1);
  return ObjectResult(sheet.CellRange(r, c));
}

// Reading with no arguments returns the name. Anything else must be exactly one text, which
// becomes the new name after the length, character and uniqueness checks; the sheet itself is
// passed along to the uniqueness check.
CallResult SheetName(SheetObject& sheet, CallKind kind, Args args) {
  xb::Ref<WorkbookObject> book = sheet.book();
  if (!book) return BookGone();
  if (IsRead(kind) && args.empty()) return Ok(xb::Value::Text(sheet.data().name));
  if (args.size() != 1) return BadParamCount();
  std::string name;
  if (!ArgText(args, 0, &name)) return TypeMismatch();
  if (name.empty() || name.size() > 31)
    return Failure("A sheet name has 1 to 31 characters; \"" + name + "\" has " +
                   std::to_string(name.size()) + ".");
  if (name.find_first_of(":\\/?*[]") != std::string::npos || name.front() == '\'' ||
      name.back() == '\'')
    return Failure(
        "A sheet name cannot contain : \\ / ? * [ ] nor begin or end with an apostrophe: \"" +
        name + "\".");
  if (book->SheetNameTaken(name, &sheet))
    return Failure("Another sheet of the workbook is already named \"" + name + "\".");
  sheet.data().name = name;
  return Ok();
}

CallResult SheetCells(SheetObject& sheet, CallKind, Args args) {
  // Cells(row, column) with two numbers: the call an export makes for every value and
  // format.
  if (args.size() == 2 && args[0].IsNumber() && args[1].IsNumber()) {
    // Two numbers go straight to CellAt, and the other argument forms are not tried.
    long row = 0, column = 0;
    if (!ArgInt(args, 0, &row) || !ArgInt(args, 1, &column)) return TypeMismatch();
    return CellAt(sheet, row, column);
  }
  if (!sheet.book()) return BookGone();
  if (args.empty()) return WholeSheet(sheet);
  long row = 0, column = 0;
  if (args.size() == 1) {
    // Cells(n): the n-th cell counted along the rows.
    long n = 0;
    if (!ArgInt(args, 0, &n)) return TypeMismatch();
    if (n < 1 || n > long(kMaxRows) * kMaxColumns)
      return Failure("Cells(" + std::to_string(n) + ") is outside the worksheet.");
    // Cell n counts across a row first: n = kMaxColumns + 1 gives row 2, column 1.
    row = (n - 1) / kMaxColumns + 1;
    column = (n - 1) % kMaxColumns + 1;
  } else if (args.size() == 2) {
    if (!ArgInt(args, 0, &row)) return TypeMismatch();
    std::string letters;
    // The column may be given as letters, as in Cells(3, "B"), which gives row 3, column 2; a text
    // with anything after the letters fails.
    if (ArgText(args, 1, &letters)) {
      size_t i = 0;
      int c = 0;
      if (!ParseColumnLetters(letters, i, &c) || i != letters.size())
        return Failure("\"" + letters + "\" is not a column.");
      column = c + 1;
    } else if (!ArgInt(args, 1, &column)) {
      return TypeMismatch();
    }
  } else {
    return BadParamCount();
  }
  return CellAt(sheet, row, column);
}

CallResult SheetColumns(SheetObject& sheet, CallKind, Args args) {
  if (!sheet.book()) return BookGone();
  if (args.empty()) return WholeSheet(sheet);
  if (args.size() != 1) return BadParamCount();
  long n = 0;
  std::string text;
  int first = 0, last = 0;
  // A number names one column, while a text names one column or a span such as "B:D", sorted if
  // given backwards. LimitText is called with row 1, so only the column message or the from-1
  // message can come out.
  if (ArgInt(args, 0, &n)) {
    if (n < 1 || n > kMaxColumns) return Failure(LimitText(1, n));
    first = last = int(n - 1);
  } else if (ArgText(args, 0, &text)) {
    size_t i = 0;
    bool ok = ParseColumnLetters(text, i, &first);
    last = first;
    if (ok && i < text.size() && text[i] == ':') {
      ++i;
      ok = ParseColumnLetters(text, i, &last);
    }
    if (!ok || i != text.size()) return Failure("\"" + text + "\" is not a column reference.");
    if (last < first) std::swap(first, last);
  } else {
    return TypeMismatch();
  }
  return ObjectResult(RangeObject::Make(
      xb::Ref<SheetObject>(&sheet), Area{Area::Kind::kColumns, {0, first, kMaxRows - 1, last}}));
}

CallResult SheetRange(SheetObject& sheet, CallKind, Args args) {
  if (!sheet.book()) return BookGone();
  if (args.empty() || args.size() > 2) return BadParamCount();
  Rect total;
  // Each argument, either a reference text or a range of this same sheet, gives a rectangle, and
  // the result is the smallest rectangle covering both. For example, "A1" and "C3" give rows 0..2,
  // columns 0..2.
  for (size_t a = 0; a < args.size(); ++a) {
    Rect r;
    std::string text;
    if (ArgText(args, a, &text)) {
      if (!ParseReference(text, &r))
        return Failure("\"" + text + "\" is not a cell reference of a worksheet (A1 to IV65536).");
    } else if (args[a].IsObject()) {
      auto* range = dynamic_cast<RangeObject*>(args[a].object().get());
      // A range of another sheet, or any object that is not a range, is a type mismatch.
      if (range == nullptr || &range->sheet() != &sheet) return TypeMismatch();
      r = range->area().rect;
    } else {
      return TypeMismatch();
    }
    if (a == 0) {
      total = r;
    } else {
      total = {std::min(total.first_row, r.first_row), std::min(total.first_column, r.first_column),
               std::max(total.last_row, r.last_row), std::max(total.last_column, r.last_column)};
    }
  }
  // A reference over whole columns formats them like Columns() does.
  const Area::Kind k = total.first_row == 0 && total.last_row == kMaxRows - 1 ? Area::Kind::kColumns
                                                                              : Area::Kind::kCells;
  return ObjectResult(RangeObject::Make(xb::Ref<SheetObject>(&sheet), Area{k, total}));
}

CallResult SheetActivate(SheetObject& sheet, CallKind, Args) {
  xb::Ref<WorkbookObject> book = sheet.book();
  if (!book) return BookGone();
  book->Activate(&sheet);
  return Ok();
}

CallResult SheetIndex(SheetObject& sheet, CallKind, Args) {
  xb::Ref<WorkbookObject> book = sheet.book();
  if (!book) return BookGone();
  const auto& sheets = book->sheets();
  // The index is the sheet's 1-based place in the workbook's sheet list, found by comparing
  // addresses; a sheet not found there has been taken out of the list.
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].get() == &sheet) return Ok(xb::Value::Number(double(i + 1)));
  }
  return Failure("The worksheet has been deleted.");
}

CallResult SheetDelete(SheetObject& sheet, CallKind, Args) {
  xb::Ref<WorkbookObject> book = sheet.book();
  if (!book) return BookGone();
  return book->DeleteSheet(&sheet);
}

const MemberTable<SheetObject>& SheetMembers() {
  // Both "select" and "activate" run SheetActivate. The table is built once, on the first call.
  static const Member<SheetObject> members[] = {
      {"cells", kReadUses, SheetCells},     {"name", kAnyUse, SheetName},
      {"columns", kReadUses, SheetColumns}, {"range", kReadUses, SheetRange},
      {"select", kReadUses, SheetActivate}, {"activate", kReadUses, SheetActivate},
      {"delete", kReadUses, SheetDelete},   {"index", kReadUses, SheetIndex},
  };
  static const MemberTable<SheetObject> table(members);
  return table;
}

}  // namespace

xb::Ref<RangeObject> SheetObject::CellRange(int row, int column) {
  // When the kept range's count is 1, the sheet holds the only reference, so the range can be
  // aimed at the new cell and returned without any other holder seeing it move. Otherwise a fresh
  // range is made, and it is kept for next time only while keeps_spare_ is set.
  if (spare_ && spare_.use_count() == 1) {
    spare_->Reaim(row, column);
    return spare_;
  }
  xb::Ref<RangeObject> range = RangeObject::Make(
      xb::Ref<SheetObject>(this), Area{Area::Kind::kCells, {row, column, row, column}});
  if (keeps_spare_) spare_ = range;
  return range;
}

// Stops keeping a range and releases the kept one, so that each later cell gets a new range
// object.
void SheetObject::DropSpare() {
  keeps_spare_ = false;
  spare_.reset();
}

const char* SheetObject::Unusable() const {
  return alive() ? nullptr : "The worksheet has been deleted.";
}

CallResult SheetObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  return Dispatch(SheetMembers(), *this, m, kind, args);
}

}  // namespace wb
