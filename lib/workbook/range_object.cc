/*
 * Implements the scripting members of a worksheet range and of the font, interior and border parts
 * it hands out, on top of the sheet's cell and style data. Each object's Invoke passes the member
 * name to Dispatch with a table built once on first use. Reads go through StyleOf, the style of
 * the range's top-left position, and writes go through Format, which applies one StyleChange to
 * cells, whole columns or the whole sheet. Font and fill colours are kept in styles as COLORREF
 * values, with a negative value meaning automatic or none, while border colours are kept as
 * palette indices 8..63. The parts report their range's Unusable message once its sheet is gone.
 */
#include <cmath>

#include "workbook/member_table.h"
#include "workbook/objects.h"
#include "workbook/palette.h"
#include "workbook/recycled.h"

namespace wb {

namespace {

// Pairs an automation constant with the file's horizontal alignment code; RangeAlignment searches
// the table linearly in either direction, and each code 0..7 appears once, so a code reads back as
// one constant.
struct AlignmentCode {
  long constant;
  uint8_t code;
};
// Automation constants of horizontal alignment and the file's codes.
constexpr AlignmentCode kAlignments[] = {{1, 0}, {-4131, 1}, {-4108, 2}, {-4152, 3},
                                         {5, 4}, {-4130, 5}, {7, 6},     {-4117, 7}};

// Reads report these constants where a style holds a negative colour (automatic font colour, no
// fill) or the automatic border colour; puts accept them in place of a colour index.
constexpr long kAutomatic = -4105;
constexpr long kNone = -4142;

// Returned by Unusable once the worksheet is no longer alive, and through it by every part of the
// range.
constexpr char kDead[] = "The range's worksheet has been deleted.";

// A COLORREF argument: 0 to 0xFFFFFF.
bool ArgColour(Args args, long* colour) {
  // Both a non-integer argument and an out-of-range one give false, so callers report BadValue
  // rather than TypeMismatch; 0x1000000 or -1 is refused.
  return ArgInt(args, 0, colour) && *colour >= 0 && *colour <= 0xFFFFFF;
}

// A colour index argument 1..56 (the palette entries 8..63).
bool ArgColourIndex(Args args, long* index) {
  // 1..56 maps onto palette indices 8..63 through PaletteIndexOfColorIndex (index + 7): 1 gives 8
  // and 56 gives 63.
  return ArgInt(args, 0, index) && *index >= 1 && *index <= 56;
}

// The message quotes the offending argument as text, e.g. "Cannot set the font size to 500.".
CallResult BadValue(std::string_view member, const xb::Value& v) {
  return Failure("Cannot set " + std::string(member) + " to " + xb::ValueAsText(v) + ".");
}

}  // namespace

// For a column area only the rect's column bounds are used, and for the whole sheet the rect is
// not used at all.
void RangeObject::Format(const Area& a, StyleChange change) {
  SheetData& s = sheet_->data();
  switch (a.kind) {
    case Area::Kind::kCells:
      s.FormatRect(a.rect, change);
      break;
    case Area::Kind::kColumns:
      s.FormatColumns(a.rect.first_column, a.rect.last_column, change);
      break;
    case Area::Kind::kAll:
      s.FormatAll(change);
      break;
  }
}

// The style shown for the range is that of its top-left position: the sheet style for the whole
// sheet, an existing cell's style for a cell area, and otherwise the style a new cell in the first
// column would get. The reference points into the style table, and Format may move styles, so it
// must not be kept across a Format.
const Style& RangeObject::StyleOf() const {
  const SheetData& s = sheet_->data();
  const StyleTable& styles = sheet_->book_data().styles;
  if (area_.kind == Area::Kind::kAll) return styles.Get(s.sheet_style());
  if (area_.kind == Area::Kind::kCells) {
    if (const Cell* c = s.Find(area_.rect.first_row, area_.rect.first_column))
      return styles.Get(c->style);
  }
  return styles.Get(s.StyleOfNewCell(area_.rect.first_column));
}

// A failed read gives an empty value, not an error.
xb::Value RangeObject::DefaultValue() {
  CallResult r = Value(CallKind::kGet, {});
  return r.ok() ? r.value : xb::Value();
}

// Only the top-left cell is read; a missing cell or a kind other than text, number or logical
// reads as empty. A put checks the argument before writing anything, so a refused value leaves
// every cell unchanged.
CallResult RangeObject::Value(CallKind kind, Args args) {
  SheetData& s = sheet_->data();
  const Rect& r = area_.rect;
  // Only a read without arguments reads; any other use takes the put path below.
  if (IsRead(kind) && args.empty()) {
    const Cell* c = s.Find(r.first_row, r.first_column);
    if (c == nullptr) return Ok();
    switch (c->kind) {
      case CellKind::kText:
        return Ok(xb::Value::Text(std::string(sheet_->book_data().texts.Get(c->text))));
      case CellKind::kNumber:
        return Ok(xb::Value::Number(c->number));
      case CellKind::kLogical:
        return Ok(xb::Value::Logical(c->logical));
      default:
        return Ok();
    }
  }
  if (args.size() != 1) return BadParamCount();
  if (area_.kind != Area::Kind::kCells)
    return Failure(
        "A value can be given to a range of cells, not to whole columns or the whole sheet.");
  const xb::Value& v = args[0];
  if (v.IsText()) {
    // size() counts the string's bytes, so the limit is checked in bytes.
    if (v.text().size() > kMaxTextLength)
      return Failure("A cell holds at most " + std::to_string(kMaxTextLength) +
                     " characters; the text has " + std::to_string(v.text().size()) + ".");
  } else if (v.IsNumber()) {
    // NaN and both infinities are refused.
    if (!std::isfinite(v.number()))
      return Failure("A cell cannot hold an infinite or undefined number.");
  } else if (!v.IsLogical() && !v.IsNil()) {
    // A nil value falls through and clears the cells; any other kind is a type mismatch.
    return TypeMismatch();
  }
  // An empty text leaves the cell empty, as a spreadsheet does with "".
  const bool empty_text = v.IsText() && v.text().empty();
  // Both bounds are inclusive, so a range of rows 0..2 and columns 0..1 writes six cells.
  for (int row = r.first_row; row <= r.last_row; ++row) {
    for (int col = r.first_column; col <= r.last_column; ++col) {
      if (empty_text) {
        s.ClearValue(row, col);
      } else if (v.IsText()) {
        s.SetText(row, col, v.text());
      } else if (v.IsNumber()) {
        s.SetNumber(row, col, v.number());
      } else if (v.IsLogical()) {
        s.SetLogical(row, col, v.logical());
      } else {
        s.ClearValue(row, col);
      }
    }
  }
  return Ok();
}

// The selection becomes the range's rect and the active cell its top-left corner; the sheet is
// activated only if its book still exists. The result is always true.
CallResult RangeObject::Select() {
  SheetData& s = sheet_->data();
  Rect r = area_.rect;
  s.selection = r;
  s.active_row = r.first_row;
  s.active_column = r.first_column;
  if (auto book = sheet_->book()) book->Activate(sheet_.get());
  return Ok(xb::Value::Logical(true));
}

// A single cell is a successful no-op; SheetData::Merge refuses a range that overlaps an existing
// merge.
CallResult RangeObject::Merge() {
  if (area_.kind != Area::Kind::kCells) return Failure("Only a range of cells can be merged.");
  const Rect& r = area_.rect;
  if (r.first_row == r.last_row && r.first_column == r.last_column) return Ok();
  if (!sheet_->data().Merge(r)) return Failure("The range overlaps a merged range.");
  return Ok();
}

CallResult RangeObject::Borders(Args args) {
  // Without an argument the fifth part, borders_[4], is returned; edges 7..10 map onto
  // borders_[0..3], so 7 gives borders_[0] and 10 gives borders_[3].
  if (args.empty()) return Part(&borders_[4]);
  if (args.size() != 1) return BadParamCount();
  long index = 0;
  if (!ArgInt(args, 0, &index)) return TypeMismatch();
  if (index < 7 || index > 10)
    return Failure("Border " + std::to_string(index) +
                   " is not an outer edge (7 left, 8 top, 9 bottom, 10 right).");
  return Part(&borders_[index - 7]);
}

xb::Ref<RangeObject> RangeObject::Make(xb::Ref<SheetObject> s, Area a) {
  return xb::MakeRef<RangeObject>(std::move(s), a);
}

// The class is final: every block is a RangeObject's.
void* RangeObject::operator new(size_t) {
  // Take hands out a kept block, or a fresh one of sizeof(RangeObject) when none is kept; the size
  // argument is not needed.
  return Recycled<RangeObject>::Take();
}

void RangeObject::operator delete(void* p) {
  // Give keeps up to 64 freed blocks for reuse and releases the rest.
  Recycled<RangeObject>::Give(p);
}

const char* RangeObject::Unusable() const {
  return alive() ? nullptr : kDead;
}

namespace {

// A stored code missing from the table reads as 1. A put looks the constant up, e.g. -4108 is
// stored as code 2; an unlisted constant is refused.
CallResult RangeAlignment(RangeObject& range, CallKind kind, Args args) {
  if (IsRead(kind) && args.empty()) {
    const uint8_t code = range.StyleOf().horizontal;
    for (const AlignmentCode& a : kAlignments) {
      if (a.code == code) return Ok(xb::Value::Number(double(a.constant)));
    }
    return Ok(xb::Value::Number(1));
  }
  if (args.size() != 1) return BadParamCount();
  long constant = 0;
  if (!ArgInt(args, 0, &constant)) return TypeMismatch();
  for (const AlignmentCode& a : kAlignments) {
    if (a.constant == constant) {
      range.Format({StyleProperty::kHorizontal, a.code});
      return Ok();
    }
  }
  return BadValue("HorizontalAlignment", args[0]);
}

// A negative stored width means none was set and reads as 8.43. A put takes 0 to 255 and sets
// every column of the rect, even for a cell area.
CallResult RangeColumnWidth(RangeObject& range, CallKind kind, Args args) {
  SheetData& s = range.sheet().data();
  const Rect& r = range.area().rect;
  if (IsRead(kind) && args.empty()) {
    const double w = s.column_width(r.first_column);
    return Ok(xb::Value::Number(w < 0 ? 8.43 : w));
  }
  if (args.size() != 1) return BadParamCount();
  if (!args[0].IsNumber()) return TypeMismatch();
  const double w = args[0].number();
  // The negated form also refuses NaN, which fails both comparisons.
  if (!(w >= 0 && w <= 255))
    return Failure("A column is 0 to 255 characters wide; " + xb::ValueAsText(args[0]) +
                   " is not.");
  for (int c = r.first_column; c <= r.last_column; ++c) s.set_column_width(c, w);
  return Ok();
}

// Reads the top-left position's format text; an empty put is stored as "General". The text is
// interned first, so an id above 0xFFFF is refused after it has been added to the table.
CallResult RangeNumberFormat(RangeObject& range, CallKind kind, Args args) {
  WorkbookData& book = range.sheet().book_data();
  if (IsRead(kind) && args.empty())
    return Ok(xb::Value::Text(book.number_formats.Get(range.StyleOf().number_format)));
  if (args.size() != 1) return BadParamCount();
  std::string format;
  if (!ArgText(args, 0, &format)) return TypeMismatch();
  if (format.size() > 255) return Failure("A number format has at most 255 characters.");
  if (format.empty()) format = "General";
  const uint32_t id = book.number_formats.Intern(format);
  if (id > 0xFFFF) return Failure("The workbook has too many number formats.");
  range.Format({StyleProperty::kNumberFormat, int32_t(id)});
  return Ok();
}

// Read-only; any argument gives MemberNotFound. A merge that only partly overlaps the range still
// counts, so the result is true.
CallResult RangeMergeCells(RangeObject& range, CallKind, Args args) {
  if (!args.empty()) return MemberNotFound();
  for (const Rect& merged : range.sheet().data().merges()) {
    if (merged.Overlaps(range.area().rect)) return Ok(xb::Value::Logical(true));
  }
  return Ok(xb::Value::Logical(false));
}

const MemberTable<RangeObject>& RangeMembers() {
  // Built once on first call. value and value2 share one implementation, as do select and
  // activate.
  static const Member<RangeObject> members[] = {
      {"value", kAnyUse, [](RangeObject& r, CallKind k, Args a) { return r.Value(k, a); }},
      {"value2", kAnyUse, [](RangeObject& r, CallKind k, Args a) { return r.Value(k, a); }},
      {"font", kReadUses, [](RangeObject& r, CallKind, Args) { return r.Font(); }},
      {"interior", kReadUses, [](RangeObject& r, CallKind, Args) { return r.Interior(); }},
      {"borders", kReadUses, [](RangeObject& r, CallKind, Args a) { return r.Borders(a); }},
      {"select", kReadUses, [](RangeObject& r, CallKind, Args) { return r.Select(); }},
      {"activate", kReadUses, [](RangeObject& r, CallKind, Args) { return r.Select(); }},
      {"merge", kReadUses, [](RangeObject& r, CallKind, Args) { return r.Merge(); }},
      {"horizontalalignment", kAnyUse, RangeAlignment},
      {"columnwidth", kAnyUse, RangeColumnWidth},
      {"numberformat", kAnyUse, RangeNumberFormat},
      {"mergecells", kReadUses, RangeMergeCells},
      {"row", kReadUses,
       [](RangeObject& r, CallKind, Args) {
         // Rows are stored from 0 and reported from 1: first_row 0 reads as 1.
         return Ok(xb::Value::Number(r.area().rect.first_row + 1));
       }},
      {"column", kReadUses,
       [](RangeObject& r, CallKind, Args) {
         return Ok(xb::Value::Number(r.area().rect.first_column + 1));
       }},
  };
  static const MemberTable<RangeObject> table(members);
  return table;
}

}  // namespace

CallResult RangeObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  return Dispatch(RangeMembers(), *this, m, kind, args);
}

const char* FontObject::Unusable() const {
  return range_->Unusable();
}
const char* InteriorObject::Unusable() const {
  return range_->Unusable();
}
const char* BorderObject::Unusable() const {
  return range_->Unusable();
}

namespace {

// A property's read, or its put of one argument.
bool IsReadOf(CallKind kind, Args args) {
  return IsRead(kind) && args.empty();
}

// Sizes are stored in twips, twenty per point: 11 pt is stored as 220. A put of 10.26 becomes
// lround(205.2) = 205 and reads back as 10.25; sizes outside 1..409, and NaN, are refused.
CallResult FontSize(FontObject& font, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) return Ok(xb::Value::Number(font.range().StyleOf().font_twips / 20.0));
  if (args.size() != 1) return BadParamCount();
  if (!args[0].IsNumber()) return TypeMismatch();
  const double size = args[0].number();
  if (!(size >= 1 && size <= 409)) return BadValue("the font size", args[0]);
  font.range().Format({StyleProperty::kFontTwips, int32_t(std::lround(size * 20))});
  return Ok();
}

// A name of 1 to 31 bytes is interned; ids above 0xFFFF are refused after interning, as with
// number formats.
CallResult FontName(FontObject& font, CallKind kind, Args args) {
  WorkbookData& book = font.range().sheet().book_data();
  if (IsReadOf(kind, args))
    return Ok(xb::Value::Text(book.font_names.Get(font.range().StyleOf().font_name)));
  if (args.size() != 1) return BadParamCount();
  std::string name;
  if (!ArgText(args, 0, &name)) return TypeMismatch();
  if (name.empty() || name.size() > 31) return BadValue("the font name", args[0]);
  const uint32_t id = book.font_names.Intern(name);
  if (id > 0xFFFF) return Failure("The workbook has too many font names.");
  font.range().Format({StyleProperty::kFontName, int32_t(id)});
  return Ok();
}

// P chooses both the stored property and the field read back: bold for kBold, italic for anything
// else. A put stores 1 or 0.
template <StyleProperty P>
CallResult FontFlag(FontObject& font, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) {
    const Style& style = font.range().StyleOf();
    return Ok(xb::Value::Logical(P == StyleProperty::kBold ? style.bold : style.italic));
  }
  if (args.size() != 1) return BadParamCount();
  bool on = false;
  if (!ArgBool(args, 0, &on)) return TypeMismatch();
  font.range().Format({P, on ? 1 : 0});
  return Ok();
}

CallResult FontColor(FontObject& font, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) {
    const int32_t colour = font.range().StyleOf().font_colour;
    // A negative (automatic) font colour reads as 0.
    return Ok(xb::Value::Number(colour < 0 ? 0 : colour));
  }
  if (args.size() != 1) return BadParamCount();
  long colour = 0;
  if (!ArgColour(args, &colour)) return BadValue("the font colour", args[0]);
  font.range().Format({StyleProperty::kFontColour, int32_t(colour)});
  return Ok();
}

// Reading maps the stored COLORREF to the nearest palette entry and numbers it 1..56, so a colour
// outside the palette reads as its nearest entry's index. A put of kAutomatic stores -1; an index
// is stored as its palette entry's COLORREF.
CallResult FontColorIndex(FontObject& font, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) {
    const int32_t colour = font.range().StyleOf().font_colour;
    return Ok(xb::Value::Number(
        colour < 0 ? kAutomatic : ColorIndexOfPaletteIndex(PaletteIndexOf(uint32_t(colour)))));
  }
  if (args.size() != 1) return BadParamCount();
  long index = 0;
  // A non-integer argument fails both tests and is reported as a bad value, not as a type
  // mismatch.
  if (ArgInt(args, 0, &index) && index == kAutomatic) {
    font.range().Format({StyleProperty::kFontColour, -1});
  } else if (ArgColourIndex(args, &index)) {
    font.range().Format({StyleProperty::kFontColour,
                         int32_t(ColorrefOfPaletteIndex(PaletteIndexOfColorIndex(index)))});
  } else {
    return BadValue("the font colour index", args[0]);
  }
  return Ok();
}

CallResult InteriorColor(InteriorObject& interior, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) {
    const int32_t fill = interior.range().StyleOf().fill_colour;
    // No fill (a negative value) reads as 0xFFFFFF.
    return Ok(xb::Value::Number(fill < 0 ? 0xFFFFFF : fill));
  }
  if (args.size() != 1) return BadParamCount();
  long value = 0;
  if (!ArgColour(args, &value)) return BadValue("the interior colour", args[0]);
  interior.range().Format({StyleProperty::kFillColour, int32_t(value)});
  return Ok();
}

// Both kNone and kAutomatic clear the fill to -1, which reads back as kNone. Other stored colours
// read as the nearest palette entry's index.
CallResult InteriorColorIndex(InteriorObject& interior, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) {
    const int32_t fill = interior.range().StyleOf().fill_colour;
    return Ok(xb::Value::Number(
        fill < 0 ? kNone : ColorIndexOfPaletteIndex(PaletteIndexOf(uint32_t(fill)))));
  }
  if (args.size() != 1) return BadParamCount();
  long value = 0;
  if (ArgInt(args, 0, &value) && (value == kNone || value == kAutomatic)) {
    interior.range().Format({StyleProperty::kFillColour, -1});
  } else if (ArgColourIndex(args, &value)) {
    interior.range().Format({StyleProperty::kFillColour,
                             int32_t(ColorrefOfPaletteIndex(PaletteIndexOfColorIndex(value)))});
  } else {
    return BadValue("the interior colour index", args[0]);
  }
  return Ok();
}

CallResult BorderLineStyle(BorderObject& border, CallKind kind, Args args) {
  // Only the first selected edge is read, though a put formats every selected edge.
  if (IsReadOf(kind, args)) return Ok(xb::Value::Number(border.FirstEdge().line_style));
  if (args.size() != 1) return BadParamCount();
  // Continuous, dash, dot, double, dash-dot, dash-dot-dot, slant dash-dot, none.
  static const long kStyles[] = {1, -4115, -4118, -4119, 4, 5, 13, kNone};
  long value = 0;
  // If ArgInt fails, value stays 0, which is not in kStyles, so the argument is refused either
  // way.
  const bool valid = ArgInt(args, 0, &value);
  bool listed = false;
  for (long s : kStyles) listed = listed || s == value;
  if (!valid || !listed) return BadValue("the border line style", args[0]);
  border.FormatEdges(StyleProperty::kBorderLineStyle, int16_t(value));
  return Ok();
}

CallResult BorderWeight(BorderObject& border, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) return Ok(xb::Value::Number(border.FirstEdge().weight));
  if (args.size() != 1) return BadParamCount();
  long value = 0;
  // Only the four listed weight constants are accepted.
  if (!ArgInt(args, 0, &value) || (value != 1 && value != 2 && value != -4138 && value != 4))
    return BadValue("the border weight", args[0]);
  // Read before formatting: formatting interns styles, which may move them.
  const bool undrawn = border.FirstEdge().line_style == kLineNone;
  border.FormatEdges(StyleProperty::kBorderWeight, int16_t(value));
  // Giving an edge a weight draws it, as a continuous line unless it has a style.
  if (undrawn) border.FormatEdges(StyleProperty::kBorderLineStyle, kLineContinuous);
  return Ok();
}

// Border colours are stored as palette indices, so no nearest-colour search is needed: a stored 8
// reads as 1, and a put of 1 stores 8. The automatic value is stored as kAutomaticColour and reads
// as kAutomatic.
CallResult BorderColorIndex(BorderObject& border, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) {
    const uint16_t colour = border.FirstEdge().colour;
    return Ok(xb::Value::Number(colour == kAutomaticColour ? kAutomatic
                                                           : ColorIndexOfPaletteIndex(colour)));
  }
  if (args.size() != 1) return BadParamCount();
  long value = 0;
  if (ArgInt(args, 0, &value) && value == kAutomatic) {
    border.FormatEdges(StyleProperty::kBorderColour, kAutomaticColour);
  } else if (ArgColourIndex(args, &value)) {
    border.FormatEdges(StyleProperty::kBorderColour, int16_t(PaletteIndexOfColorIndex(value)));
  } else {
    return BadValue("the border colour index", args[0]);
  }
  return Ok();
}

CallResult BorderColor(BorderObject& border, CallKind kind, Args args) {
  if (IsReadOf(kind, args)) {
    const uint16_t colour = border.FirstEdge().colour;
    // 64 is kAutomaticColour; it reads as 0.
    return Ok(xb::Value::Number(colour == 64 ? 0 : ColorrefOfPaletteIndex(colour)));
  }
  if (args.size() != 1) return BadParamCount();
  long value = 0;
  if (!ArgColour(args, &value)) return BadValue("the border colour", args[0]);
  // The COLORREF is reduced to its nearest palette index, so a colour outside the palette reads
  // back as that entry's COLORREF, not as the value given.
  border.FormatEdges(StyleProperty::kBorderColour, int16_t(PaletteIndexOf(uint32_t(value))));
  return Ok();
}

const MemberTable<FontObject>& FontMembers() {
  static const Member<FontObject> members[] = {
      {"size", kAnyUse, FontSize},
      {"name", kAnyUse, FontName},
      {"bold", kAnyUse, FontFlag<StyleProperty::kBold>},
      {"italic", kAnyUse, FontFlag<StyleProperty::kItalic>},
      {"color", kAnyUse, FontColor},
      {"colorindex", kAnyUse, FontColorIndex},
  };
  static const MemberTable<FontObject> table(members);
  return table;
}

const MemberTable<InteriorObject>& InteriorMembers() {
  static const Member<InteriorObject> members[] = {
      {"color", kAnyUse, InteriorColor},
      {"colorindex", kAnyUse, InteriorColorIndex},
  };
  static const MemberTable<InteriorObject> table(members);
  return table;
}

const MemberTable<BorderObject>& BorderMembers() {
  static const Member<BorderObject> members[] = {
      {"linestyle", kAnyUse, BorderLineStyle},
      {"weight", kAnyUse, BorderWeight},
      {"colorindex", kAnyUse, BorderColorIndex},
      {"color", kAnyUse, BorderColor},
  };
  static const MemberTable<BorderObject> table(members);
  return table;
}

}  // namespace

CallResult FontObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  return Dispatch(FontMembers(), *this, m, kind, args);
}

CallResult InteriorObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  return Dispatch(InteriorMembers(), *this, m, kind, args);
}

CallResult BorderObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  return Dispatch(BorderMembers(), *this, m, kind, args);
}

// At least one bit of edges_ must be set; the loop finds the lowest, e.g. edges_ 0b1010 picks edge
// 1. The Border is returned by value, so it stays valid after later formatting.
Border BorderObject::FirstEdge() const {
  int first = 0;
  while (!(edges_ & (1u << first))) ++first;
  return range_->StyleOf().borders[first];
}

// Each selected edge is formatted on its own narrowed area. For a range of rows 1..4 and columns
// 1..3, the top edge becomes row 1, columns 1..3, and the right edge becomes column 3, rows 1..4.
void BorderObject::FormatEdges(StyleProperty p, int16_t value) {
  const Area& a = range_->area();
  for (int e = 0; e < kEdgeCount; ++e) {
    if (!(edges_ & (1u << e))) continue;
    // The edge's own cells: the range's first or last row or column.
    Area edge = a;
    const Edge which = Edge(e);
    if (which == Edge::kTop || which == Edge::kBottom) {
      const int row = which == Edge::kTop ? a.rect.first_row : a.rect.last_row;
      // Top and bottom always become a one-row cell area spanning the rect's columns, whatever the
      // range's kind.
      edge = Area{Area::Kind::kCells, {row, a.rect.first_column, row, a.rect.last_column}};
    } else {
      const int col = which == Edge::kLeft ? a.rect.first_column : a.rect.last_column;
      edge.rect.first_column = edge.rect.last_column = col;
      // A left or right edge of the whole sheet becomes a single whole column, since a column area
      // is formatted through its column bounds only.
      if (edge.kind == Area::Kind::kAll) edge.kind = Area::Kind::kColumns;
    }
    range_->Format(edge, StyleChange::ForEdge(p, which, value));
  }
}

}  // namespace wb
