/*
 * Turns a WorkbookData into the bytes of a BIFF8 workbook stream. BuildWorkbookStream hands the
 * book to a StreamBuilder. Its Build lists the sheets not deleted and makes one pass over every
 * cell to number cell formats, fonts, number formats and shared texts. It then checks the XF and
 * font limits and writes the globals and each sheet into one buffer reserved up front.
 * FormatTables keeps that numbering for both passes, so an XF index given out while collecting is
 * the one written later, and WriteCells consumes the shared-string positions in the order they
 * were collected. Each BOUNDSHEET's offset is written as zero and patched when its sheet starts.
 */
#include "workbook/biff_stream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "workbook/biff_records.h"
#include "workbook/palette.h"
#include "workbook/record_writer.h"
#include "workbook/shared_strings.h"

namespace wb {

namespace {

// XFs 0-14 are the fixed style XFs and XF 15 the default cell XF, all written by WriteXfs; style
// XFs follow from 16.
constexpr int kFirstCellXf = 16;
constexpr int kDefaultCellXf = 15;
constexpr int kMaxXfs = 4050;
constexpr int kMaxFonts = 510;
constexpr uint16_t kDefaultRowTwips = 255;
// ColumnWidthUnits(8.43) gives trunc(8.43*7+5) = 64 pixels, then trunc(64*256/7) = 2340.
constexpr uint16_t kDefaultColumnUnits = 2340;  // 8.43 characters

struct FontKey {
  uint16_t name, twips, colour;
  bool bold, italic;
  // Ordering by all five fields lets the map merge styles that need the same font; name indexes
  // book_.font_names.
  auto tie() const { return std::tie(name, twips, colour, bold, italic); }
  bool operator<(const FontKey& o) const { return tie() < o.tie(); }
};

FontKey FontOf(const Style& s) {
  // A negative colour means automatic; any other value is looked up as a palette index.
  const uint16_t colour =
      s.font_colour < 0 ? kAutomaticFontColour : PaletteIndexOf(uint32_t(s.font_colour));
  return {s.font_name, s.font_twips, colour, s.bold, s.italic};
}

// The fonts and cell formats a file needs, numbered as the file numbers them.
class FormatTables {
 public:
  // The -1 entries mark styles not numbered yet. Style id 0 is mapped to the default cell XF 15 up
  // front, so it never enters xf_styles_.
  explicit FormatTables(const WorkbookData& book)
      : book_(book), xf_of_style_(book.styles.size(), -1) {
    // Fonts 0-3: the default font plain, bold, italic, bold italic; index 4 is never used.
    for (int i = 0; i < 4; ++i) {
      // Name 0 at 200 twips: bit 0 of i sets bold and bit 1 sets italic, so i = 3 is bold italic.
      FontKey k{0, 200, kAutomaticFontColour, (i & 1) != 0, (i & 2) != 0};
      fonts_.push_back(k);
      font_index_.emplace(k, i);
    }
    xf_of_style_[0] = kDefaultCellXf;
  }

  // XFs are numbered in first-use order: the first new style gets 16, the next 17. style_id must
  // be below the style count.
  int XfOf(uint32_t style_id) {
    int& xf = xf_of_style_[style_id];
    if (xf < 0) {
      xf = kFirstCellXf + int(xf_styles_.size());
      xf_styles_.push_back(style_id);
    }
    return xf;
  }

  // Font index 4 is skipped in the file's numbering, so fonts_[4] is index 5. WriteFonts writes
  // fonts_ in order, which makes its fifth FONT record the one read as index 5.
  int FontIndexOf(const Style& s) {
    const FontKey key = FontOf(s);
    auto it = font_index_.find(key);
    if (it != font_index_.end()) return it->second;
    const int index = int(fonts_.size()) + 1;  // positions 4 and up are numbered from 5
    fonts_.push_back(key);
    font_index_.emplace(key, index);
    return index;
  }

  // Built-in formats keep their fixed ids; every other format gets 164, 165, ... in first-use
  // order, matching the ids WriteFormats writes.
  int FormatIdOf(uint16_t format) {
    auto it = format_ids_.find(format);
    if (it != format_ids_.end()) return it->second;
    int id = BuiltInFormatId(book_.number_formats.Get(format));
    if (id < 0) {
      id = 164 + int(custom_formats_.size());
      custom_formats_.push_back(format);
    }
    format_ids_.emplace(format, id);
    return id;
  }

  const std::vector<uint32_t>& xf_styles() const { return xf_styles_; }
  const std::vector<FontKey>& fonts() const { return fonts_; }
  const std::vector<uint16_t>& custom_formats() const { return custom_formats_; }

 private:
  const WorkbookData& book_;
  std::vector<int> xf_of_style_;
  std::vector<uint32_t> xf_styles_;  // style ids of XF 16, 17, ...
  std::vector<FontKey> fonts_;
  std::map<FontKey, int> font_index_;
  std::map<uint16_t, int> format_ids_;
  std::vector<uint16_t> custom_formats_;
};

// XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count) of ANSI text of
// the given code page.
void WriteString(ByteBuffer& out, const std::string& ansi, bool short_count,
                 const xb::ByteToUnicode& page);

// The line style decides first; any other style falls through to the weight, and an unknown weight
// gives a thin line.
uint8_t LineCode(const Border& b) {
  switch (b.line_style) {
    case kLineNone:
      return 0;
    case -4115:
      return 3;  // dashed
    case -4118:
      return 4;  // dotted
    case -4119:
      return 6;  // double
    default:
      break;
  }
  switch (b.weight) {
    case 1:
      return 7;  // hairline
    case -4138:
      return 2;  // medium
    case 4:
      return 5;  // thick
    default:
      return 1;  // thin
  }
}

// What the cell pass learns of a row for its ROW record: the columns of its first and
// last cells (first -1: no cells) and the largest font among them.
struct RowPlan {
  int first = -1, last = -1;
  uint16_t largest_twips = 0;
};

struct SheetPlan {
  const SheetData* sheet;
  size_t boundsheet_offset_at;  // where the BOUNDSHEET's stream offset is patched
  std::vector<RowPlan> rows;
};

class StreamBuilder {
 public:
  // rec_ is handed out_, which is declared before it and so is already built.
  StreamBuilder(const WorkbookData& book, const std::string& user)
      : book_(book),
        page_(xb::UnicodeOfCodePage(book.code_page)),
        user_(user),
        tables_(book),
        rec_(out_) {}

  bool Build(ByteBuffer* stream, std::string* error);

 private:
  void CollectFormats();
  size_t EstimatedSize() const;
  void WriteGlobals();
  void WriteFonts();
  void WriteFormats();
  void WriteXfs();
  void WriteXf(const Style& s, bool default_cell);
  void WriteSheet(const SheetPlan& plan, bool active);
  void WriteColumns(const SheetData& sheet);
  void WriteCells(const SheetPlan& plan);
  void WriteWindow(const SheetData& sheet, bool active);
  void WriteMerges(const SheetData& sheet);

  const WorkbookData& book_;
  const xb::ByteToUnicode& page_;
  const std::string& user_;
  FormatTables tables_;
  ByteBuffer out_;
  RecordWriter rec_;
  std::vector<SheetPlan> sheets_;
  SharedStrings sst_;
  size_t next_text_cell_ = 0;  // the text cell WriteCells is at, in sst_.positions
  size_t cell_count_ = 0;
  size_t row_count_ = 0;
  int active_position_ = 0;
};

void WriteString(ByteBuffer& out, const std::string& ansi, bool short_count,
                 const xb::ByteToUnicode& page) {
  // When one character cannot be stored as Latin-1, every character is written as two bytes; the
  // count is the ANSI byte count either way.
  const bool wide = !xb::FitsLatin1(ansi, page);
  if (short_count) {
    out.U8(uint8_t(ansi.size()));
  } else {
    out.U16(uint16_t(ansi.size()));
  }
  out.U8(wide ? 1 : 0);
  if (wide) {
    for (unsigned char c : ansi) out.U16(page[c]);
  } else {
    for (unsigned char c : ansi) out.U8(uint8_t(page[c]));
  }
}

// The text cells are visited sheet by sheet, row by row, left to right. WriteCells walks them in
// that same order and takes sst_.positions one by one, so the two loops must stay in step.
void StreamBuilder::CollectFormats() {
  std::vector<uint64_t> text_places;  // in the order WriteCells writes the cells
  // The one pass over every cell before they are written.
  for (SheetPlan& plan : sheets_) {
    const SheetData& sheet = *plan.sheet;
    // The sheet and column styles get their XFs here too; WriteColumns asks for them only after
    // the XF records have been written.
    tables_.XfOf(sheet.sheet_style());
    for (int c = 0; c < kMaxColumns; ++c) {
      if (sheet.column_style(c) >= 0) tables_.XfOf(uint32_t(sheet.column_style(c)));
    }
    row_count_ += sheet.rows().size();
    plan.rows.resize(sheet.rows().size());
    for (size_t r = 0; r < sheet.rows().size(); ++r) {
      const CellRow& cells = sheet.rows()[r];
      RowPlan& row = plan.rows[r];
      for (int c = 0; c < int(cells.size()); ++c) {
        const Cell& cell = cells[c];
        if (cell.kind == CellKind::kNone) continue;
        ++cell_count_;
        if (row.first < 0) row.first = c;
        row.last = c;
        tables_.XfOf(cell.style);
        // Every non-empty cell's font counts toward the row's height, whatever its kind.
        row.largest_twips = std::max(row.largest_twips, book_.styles.Get(cell.style).font_twips);
        if (cell.kind == CellKind::kText) text_places.push_back(cell.text);
      }
    }
  }
  // One position per text cell, in the order collected.
  sst_ = NumberSharedStrings(book_.texts, text_places);
  // Fonts and number formats are numbered only for styles that got an XF, in XF order. The default
  // cell XF uses font 0 and format 0 directly.
  for (uint32_t style_id : tables_.xf_styles()) {
    const Style& s = book_.styles.Get(style_id);
    tables_.FontIndexOf(s);
    tables_.FormatIdOf(s.number_format);
  }
}

// Room for the whole stream up front, so that a large sheet is not copied as it grows:
// the largest cell record, a ROW record per row, every shared text in single-byte
// characters (wide ones grow the buffer), and a margin for the globals and the fixed
// records. Not more: every page of it is touched.
size_t StreamBuilder::EstimatedSize() const {
  size_t texts = 0;
  for (const std::string_view t : sst_.texts) texts += 3 + t.size();
  // With 1000 cells, 100 rows, no texts and no style XFs the reserve is 65536 + 18000 + 2000 =
  // 85536 bytes.
  return (64 << 10) + cell_count_ * 18 + row_count_ * 20 + texts + texts / 8192 * 5 +
         tables_.xf_styles().size() * 24;
}

bool StreamBuilder::Build(ByteBuffer* stream, std::string* error) {
  for (const std::shared_ptr<SheetData>& s : book_.sheets) {
    if (s->deleted) continue;
    // active_position_ counts only sheets written. With A, B deleted and C active, it is 1. If the
    // active sheet itself is deleted, it stays 0, the first written sheet.
    if (s.get() == book_.sheets[book_.active_sheet].get()) active_position_ = int(sheets_.size());
    sheets_.push_back({s.get(), 0, {}});
  }
  CollectFormats();
  // At most 4050 - 16 = 4034 style XFs fit: 4035 distinct styles fail here before anything is
  // written.
  if (kFirstCellXf + tables_.xf_styles().size() > size_t(kMaxXfs)) {
    *error = "The workbook has " + std::to_string(tables_.xf_styles().size()) +
             " different cell formats; a workbook of this format holds at most " +
             std::to_string(kMaxXfs - kFirstCellXf) + ".";
    return false;
  }
  // The count includes the four default fonts.
  if (tables_.fonts().size() > size_t(kMaxFonts)) {
    *error = "The workbook uses " + std::to_string(tables_.fonts().size()) +
             " different fonts; a workbook of this format holds at most " +
             std::to_string(kMaxFonts) + ".";
    return false;
  }
  out_.Reserve(EstimatedSize());
  WriteGlobals();
  for (size_t i = 0; i < sheets_.size(); ++i) {
    // The patch points the BOUNDSHEET at the sheet's BOF, which starts at the current end of the
    // buffer. WriteGlobals must already have recorded where to patch.
    out_.PatchU32(sheets_[i].boundsheet_offset_at, uint32_t(out_.size()));
    WriteSheet(sheets_[i], int(i) == active_position_);
  }
  *stream = std::move(out_);
  return true;
}

void StreamBuilder::WriteGlobals() {
  ByteBuffer& o = out_;
  rec_.Begin(biff::kBof);  // workbook globals
  o.U16(0x0600);
  o.U16(0x0005);
  o.U16(0x0DBB);
  o.U16(0x07CC);
  o.U32(0);
  o.U32(6);
  rec_.End();
  rec_.Simple(biff::kInterfaceHdr, {0x04B0});  // code page 1200
  rec_.Simple(biff::kMms, {0});
  rec_.Simple(biff::kInterfaceEnd, {});
  // The user name is cut to 54 characters, so even a two-byte string (3 + 108 bytes) fits. For
  // "xlsamples" in Latin-1 the string takes 12 bytes and 100 blanks follow.
  rec_.Begin(biff::kWriteAccess);  // padded with blanks to 112 bytes
  {
    const size_t from = o.size();
    WriteString(o, user_.substr(0, 54), false, page_);
    while (o.size() - from < 112) o.U8(0x20);
  }
  rec_.End();
  rec_.Simple(biff::kCodePage, {1200});  // strings are Unicode
  rec_.Simple(biff::kDsf, {0});
  rec_.Begin(biff::kRrTabId);
  // One tab id per written sheet, 1 to n.
  for (size_t i = 0; i < sheets_.size(); ++i) o.U16(uint16_t(i + 1));
  rec_.End();
  rec_.Simple(biff::kWindowProtect, {0});
  rec_.Simple(biff::kProtect, {0});
  rec_.Simple(biff::kPassword, {0});
  rec_.Simple(biff::kProt4Rev, {0});
  rec_.Simple(biff::kProt4RevPass, {0});
  rec_.Simple(biff::kWindow1,
              {0, 0, 0x3A00, 0x2000, 0x0038, uint16_t(active_position_), 0, 1, 600});
  rec_.Simple(biff::kBackup, {0});
  rec_.Simple(biff::kHideObj, {0});
  rec_.Simple(biff::kDateMode, {0});  // 1900 dates
  rec_.Simple(biff::kPrecision, {1});
  rec_.Simple(biff::kRefreshAll, {0});
  rec_.Simple(biff::kBookBool, {0});
  // The XF records refer to fonts and format ids by the numbers FormatTables gave, so all three
  // come from that one numbering.
  WriteFonts();
  WriteFormats();
  WriteXfs();
  rec_.Begin(biff::kStyle);  // Normal, built in, XF 0
  o.U16(0x8000);
  o.U8(0);
  o.U8(0xFF);
  rec_.End();
  rec_.Simple(biff::kUsesElfs, {0});
  for (SheetPlan& plan : sheets_) {
    rec_.Begin(biff::kBoundSheet);  // the offset is patched when the sheet is written
    // The 32-bit offset written next is a placeholder that Build fills in.
    plan.boundsheet_offset_at = o.size();
    o.U32(0);
    o.U8(0);
    o.U8(0);
    WriteString(o, plan.sheet->name, true, page_);
    rec_.End();
  }
  rec_.Simple(biff::kCountry, {1, 1});
  // The unique texts are written together with the count of text cells that refer to them.
  WriteSharedStrings(sst_.texts, uint32_t(sst_.positions.size()), page_, o);
  rec_.Simple(biff::kEof, {});
}

void StreamBuilder::WriteFonts() {
  for (const FontKey& f : tables_.fonts()) {
    ByteBuffer& o = out_;
    rec_.Begin(biff::kFont);
    o.U16(f.twips);
    // Bold sets both the flag bit and weight 700; plain text has weight 400.
    o.U16(uint16_t((f.bold ? 1 : 0) | (f.italic ? 2 : 0)));
    o.U16(f.colour);
    o.U16(f.bold ? 700 : 400);
    o.U16(0);  // no super- or subscript
    o.U8(0);   // no underline
    o.U8(0);   // family
    o.U8(0);   // ANSI character set
    o.U8(0);
    WriteString(o, book_.font_names.Get(f.name), true, page_);
    rec_.End();
  }
}

void StreamBuilder::WriteFormats() {
  for (size_t i = 0; i < tables_.custom_formats().size(); ++i) {
    rec_.Begin(biff::kFormat);
    // 164 + i matches the id FormatIdOf gave custom format i.
    out_.U16(uint16_t(164 + i));
    WriteString(out_, book_.number_formats.Get(tables_.custom_formats()[i]), false, page_);
    rec_.End();
  }
}

void StreamBuilder::WriteXfs() {
  // XF 0: the Normal style; 1-14: the outline styles; 15: the default cell format.
  static const uint8_t kStyleFonts[15] = {0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) {
    ByteBuffer& o = out_;
    rec_.Begin(biff::kXf);
    o.U16(kStyleFonts[i]);
    o.U16(0);
    o.U16(0xFFF5);  // locked, style XF, no parent
    o.U8(0x20);     // bottom aligned
    o.U8(0);
    o.U8(0);
    o.U8(i == 0 ? 0x00 : 0xF4);
    o.U32(0);
    o.U32(0);
    o.U16(0x20C0);  // no fill: foreground 64, background 65
    rec_.End();
  }
  // The default cell XF lands at 15 and xf_styles_[k] at 16 + k, the numbers XfOf handed out.
  WriteXf(Style{}, true);
  for (uint32_t style_id : tables_.xf_styles()) WriteXf(book_.styles.Get(style_id), false);
}

void StreamBuilder::WriteXf(const Style& s, bool default_cell) {
  ByteBuffer& o = out_;
  rec_.Begin(biff::kXf);
  // The default cell XF uses font 0 and format 0; other XFs look theirs up, and every such style
  // was numbered in CollectFormats.
  o.U16(default_cell ? 0 : uint16_t(tables_.FontIndexOf(s)));
  o.U16(default_cell ? 0 : uint16_t(tables_.FormatIdOf(s.number_format)));
  o.U16(0x0001);  // locked, cell XF, parent: Normal
  o.U8(uint8_t(0x20 | (s.horizontal & 7)));
  o.U8(0);
  o.U8(0);
  o.U8(default_cell ? 0x00 : 0xFC);  // a cell format states every attribute
  const Border& left = s.borders[int(Edge::kLeft)];
  const Border& right = s.borders[int(Edge::kRight)];
  const Border& top = s.borders[int(Edge::kTop)];
  const Border& bottom = s.borders[int(Edge::kBottom)];
  const uint32_t dl = LineCode(left), dr = LineCode(right), dt = LineCode(top),
                 db = LineCode(bottom);
  // Line codes take 4 bits per edge; a colour is stored, 7 bits, only for a drawn edge. A thin
  // left edge in colour 8 gives 1 | 8 << 16.
  o.U32(dl | dr << 4 | dt << 8 | db << 12 | (dl ? uint32_t(left.colour & 0x7F) << 16 : 0) |
        (dr ? uint32_t(right.colour & 0x7F) << 23 : 0));
  // A fill colour sets the value 1 at bit 26 and its palette index as foreground; without one the
  // foreground is automatic.
  const uint32_t fill = s.fill_colour >= 0 ? 1 : 0;
  o.U32((dt ? uint32_t(top.colour & 0x7F) : 0) | (db ? uint32_t(bottom.colour & 0x7F) << 7 : 0) |
        fill << 26);
  const uint16_t fore = fill ? PaletteIndexOf(uint32_t(s.fill_colour)) : kAutomaticColour;
  o.U16(uint16_t(fore | kAutomaticBackground << 7));
  rec_.End();
}

void StreamBuilder::WriteSheet(const SheetPlan& plan, bool active) {
  const SheetData& sheet = *plan.sheet;
  ByteBuffer& o = out_;
  rec_.Begin(biff::kBof);  // worksheet
  o.U16(0x0600);
  o.U16(0x0010);
  o.U16(0x0DBB);
  o.U16(0x07CC);
  o.U32(0);
  o.U32(6);
  rec_.End();
  rec_.Simple(biff::kCalcMode, {1});  // automatic
  rec_.Simple(biff::kCalcCount, {100});
  rec_.Simple(biff::kRefMode, {1});  // A1
  rec_.Simple(biff::kIteration, {0});
  rec_.Begin(biff::kDelta);
  o.F64(0.001);
  rec_.End();
  rec_.Simple(biff::kSaveRecalc, {1});
  rec_.Simple(biff::kPrintHeaders, {0});
  rec_.Simple(biff::kPrintGridlines, {0});
  rec_.Simple(biff::kGridSet, {1});
  rec_.Simple(biff::kGuts, {0, 0, 0, 0});
  // The sheet style's font can raise the default: 240 twips gives (1920 + 99) / 100 + 1 = 21
  // pixels, 315 twips, above the 255 floor.
  const uint16_t default_height = std::max(
      kDefaultRowTwips, RowHeightForFont(book_.styles.Get(sheet.sheet_style()).font_twips));
  rec_.Simple(biff::kDefaultRowHeight, {0, default_height});
  rec_.Simple(biff::kWsBool, {0x04C1});
  rec_.Simple(biff::kHeader, {});  // none
  rec_.Simple(biff::kFooter, {});  // none
  rec_.Simple(biff::kHCenter, {0});
  rec_.Simple(biff::kVCenter, {0});
  rec_.Begin(biff::kSetup);  // A4, printer fields undefined
  o.U16(9);
  o.U16(100);
  o.U16(1);
  o.U16(1);
  o.U16(1);
  o.U16(0x0006);  // portrait; the printer's own fields undefined
  o.U16(600);
  o.U16(600);
  o.F64(0.5);
  o.F64(0.5);
  o.U16(1);
  rec_.End();
  rec_.Simple(biff::kDefColWidth, {8});
  WriteColumns(sheet);
  WriteCells(plan);
  WriteWindow(sheet, active);
  WriteMerges(sheet);
  rec_.Simple(biff::kEof, {});
}

void StreamBuilder::WriteColumns(const SheetData& sheet) {
  struct Info {
    uint16_t width, xf, flags;
    bool operator==(const Info&) const = default;
  };
  // Style 0 is the default cell XF, so any other sheet style makes every column get a COLINFO
  // carrying it.
  const bool sheet_formatted = sheet.sheet_style() != 0;
  std::vector<std::pair<int, Info>> columns;
  for (int c = 0; c < kMaxColumns; ++c) {
    const double w = sheet.column_width(c);
    const int32_t style = sheet.column_style(c);
    if (w < 0 && style < 0 && !sheet_formatted) continue;
    Info info{kDefaultColumnUnits, 0, 0};
    if (w >= 0) {
      info.width = ColumnWidthUnits(w);
      // Flag 2 marks a width the user set; width 0 adds 1, which hides the column.
      info.flags = w == 0 ? 0x0003 : 0x0002;  // user set; hidden at width 0
    }
    info.xf = uint16_t(tables_.XfOf(style >= 0 ? uint32_t(style) : sheet.sheet_style()));
    columns.emplace_back(c, info);
  }
  // Adjacent columns equal to the first of their run share one record: columns 0-2 with the same
  // width, XF and flags give first 0, last 2.
  for (size_t i = 0; i < columns.size();) {
    size_t j = i;
    while (j + 1 < columns.size() && columns[j + 1].first == columns[j].first + 1 &&
           columns[j + 1].second == columns[i].second)
      ++j;
    rec_.Simple(biff::kColInfo,
                {uint16_t(columns[i].first), uint16_t(columns[j].first), columns[i].second.width,
                 columns[i].second.xf, columns[i].second.flags, 0});
    i = j + 1;
  }
}

void StreamBuilder::WriteCells(const SheetPlan& plan) {
  const SheetData& sheet = *plan.sheet;
  ByteBuffer& o = out_;
  const auto& rows = sheet.rows();
  const std::vector<RowPlan>& spans = plan.rows;
  // Extent of the cells written.
  int first_row = -1, last_row = -1, first_col = kMaxColumns, last_col = -1;
  for (int r = 0; r < int(spans.size()); ++r) {
    if (spans[r].first < 0) continue;
    if (first_row < 0) first_row = r;
    last_row = r;
    first_col = std::min(first_col, spans[r].first);
    last_col = std::max(last_col, spans[r].last);
  }
  // With cells in rows 2..5 and columns 1..3 the record holds 2, 6, 1, 4. An empty sheet writes 14
  // zero bytes, and no rows follow.
  rec_.Begin(biff::kDimensions);  // the ends exclusive
  if (first_row < 0) {
    o.Zeros(14);
  } else {
    o.U32(uint32_t(first_row));
    o.U32(uint32_t(last_row + 1));
    o.U16(uint16_t(first_col));
    o.U16(uint16_t(last_col + 1));
    o.U16(0);
  }
  rec_.End();
  if (first_row < 0) return;

  const uint16_t default_height = std::max(
      kDefaultRowTwips, RowHeightForFont(book_.styles.Get(sheet.sheet_style()).font_twips));
  // Rows go in blocks of 32: the ROW records of a block first, then the cells of those rows. Rows
  // without cells are left out of both.
  for (int block = first_row; block <= last_row; block += 32) {
    const int block_end = std::min(last_row, block + 31);
    for (int r = block; r <= block_end; ++r) {
      if (spans[r].first < 0) continue;
      const uint16_t height = RowHeightForFont(spans[r].largest_twips);
      const bool grown = height > default_height;
      rec_.Begin(biff::kRow);
      o.U16(uint16_t(r));
      o.U16(uint16_t(spans[r].first));
      o.U16(uint16_t(spans[r].last + 1));
      o.U16(grown ? height : default_height);
      o.U16(0);
      o.U16(0);
      // The two values differ only in bit 0x40, which is set when the row's own height, larger
      // than the default, is written.
      o.U32(grown ? 0x000F0140 : 0x000F0100);
      rec_.End();
    }
    for (int r = block; r <= block_end; ++r) {
      if (spans[r].first < 0) continue;
      for (int c = spans[r].first; c <= spans[r].last; ++c) {
        const Cell& cell = rows[r][c];
        if (cell.kind == CellKind::kNone) continue;
        const uint16_t xf = uint16_t(tables_.XfOf(cell.style));
        // Row, column and format lead every cell record.
        auto cell_record = [&](uint16_t type, uint16_t length) {
          uint8_t* p = o.Record(type, length);
          ByteBuffer::Store16(p, uint16_t(r));
          ByteBuffer::Store16(p + 2, uint16_t(c));
          ByteBuffer::Store16(p + 4, xf);
          return p + 6;
        };
        switch (cell.kind) {
          case CellKind::kText:
            ByteBuffer::Store32(cell_record(biff::kLabelSst, 10),
                                sst_.positions[next_text_cell_++]);
            break;
          case CellKind::kNumber: {
            const double v = cell.number;
            // Integers in the signed 30-bit range become RK values: value << 2 with the low bits
            // 2, an integer not divided by 100. 5 gives 22. Negative zero is excluded, as the
            // integer form would lose its sign.
            if (v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0 &&
                !(v == 0 && std::signbit(v))) {
              // A 30-bit integer.
              ByteBuffer::Store32(cell_record(biff::kRk, 10), uint32_t(int32_t(v)) << 2 | 2);
            } else {
              uint64_t bits;
              std::memcpy(&bits, &v, 8);
              // Any other number keeps its 8 IEEE bytes, the low word first.
              uint8_t* p = cell_record(biff::kNumber, 14);
              ByteBuffer::Store32(p, uint32_t(bits));
              ByteBuffer::Store32(p + 4, uint32_t(bits >> 32));
            }
            break;
          }
          case CellKind::kLogical: {
            uint8_t* p = cell_record(biff::kBoolErr, 8);
            // The second byte 0 marks a logical, not an error.
            p[0] = cell.logical ? 1 : 0;
            p[1] = 0;
            break;
          }
          default:
            // Any other kind gives a BLANK that carries only its format.
            cell_record(biff::kBlank, 6);
            break;
        }
      }
    }
  }
}

void StreamBuilder::WriteWindow(const SheetData& sheet, bool active) {
  ByteBuffer& o = out_;
  const bool frozen = sheet.frozen_rows > 0 || sheet.frozen_columns > 0;
  uint16_t flags = 0x00B6;
  if (active) flags |= 0x0600;
  if (frozen) flags |= 0x0108;
  rec_.Simple(biff::kWindow2, {flags, 0, 0, 64, 0, 0, 0, 0, 0});
  uint8_t active_pane = 3;
  if (frozen) {
    // Frozen rows and columns make pane 0, rows alone 2, columns alone 1; without freezing the
    // single pane is 3.
    active_pane = sheet.frozen_rows > 0 && sheet.frozen_columns > 0 ? 0
                  : sheet.frozen_rows > 0                           ? 2
                                                                    : 1;
    rec_.Begin(biff::kPane);
    // The split counts also give the first row and column of the scrolled part.
    o.U16(uint16_t(sheet.frozen_columns));
    o.U16(uint16_t(sheet.frozen_rows));
    o.U16(uint16_t(sheet.frozen_rows));
    o.U16(uint16_t(sheet.frozen_columns));
    o.U8(active_pane);
    o.U8(0);
    rec_.End();
  }
  auto selection = [&](uint8_t pane, int row, int col, const Rect& area) {
    rec_.Begin(biff::kSelection);
    o.U8(pane);
    o.U16(uint16_t(row));
    o.U16(uint16_t(col));
    o.U16(0);
    o.U16(1);
    o.U16(uint16_t(area.first_row));
    o.U16(uint16_t(area.last_row));
    o.U8(uint8_t(area.first_column));
    o.U8(uint8_t(area.last_column));
    rec_.End();
  };
  if (frozen) {
    // Frozen sheets also get a selection at A1 for pane 3. With both rows and columns frozen,
    // panes 1 and 2 get one at the first scrolling cell. The last selection, for the active pane,
    // carries the sheet's active cell and range.
    selection(3, 0, 0, Rect{0, 0, 0, 0});
    if (active_pane == 0) {
      const Rect top_right{0, sheet.frozen_columns, 0, sheet.frozen_columns};
      const Rect bottom_left{sheet.frozen_rows, 0, sheet.frozen_rows, 0};
      selection(1, 0, sheet.frozen_columns, top_right);
      selection(2, sheet.frozen_rows, 0, bottom_left);
    }
  }
  selection(active_pane, sheet.active_row, sheet.active_column, sheet.selection);
}

void StreamBuilder::WriteMerges(const SheetData& sheet) {
  const std::vector<Rect>& merges = sheet.merges();
  constexpr size_t kPerRecord = 1026;
  // At most 1026 ranges per record: 2100 merges are written as 1026, 1026 and 48.
  for (size_t i = 0; i < merges.size(); i += kPerRecord) {
    const size_t n = std::min(kPerRecord, merges.size() - i);
    rec_.Begin(biff::kMergeCells);
    out_.U16(uint16_t(n));
    for (size_t k = i; k < i + n; ++k) {
      out_.U16(uint16_t(merges[k].first_row));
      out_.U16(uint16_t(merges[k].last_row));
      out_.U16(uint16_t(merges[k].first_column));
      out_.U16(uint16_t(merges[k].last_column));
    }
    rec_.End();
  }
}

}  // namespace

xb::Status BuildWorkbookStream(const WorkbookData& book, const std::string& user_name,
                               ByteBuffer* stream) {
  StreamBuilder builder(book, user_name);
  std::string error;
  // Limit errors come back as kPastFormatLimit with the message Build composed.
  if (!builder.Build(stream, &error)) return xb::Status::Failure(kPastFormatLimit, error);
  return {};
}

xb::Status BuildWorkbookStream(const WorkbookData& book, const std::string& user_name,
                               std::vector<uint8_t>* stream) {
  ByteBuffer bytes;
  xb::Status built = BuildWorkbookStream(book, user_name, &bytes);
  // The vector is filled only when the build succeeds; on failure it is left as it was.
  if (built.ok()) stream->assign(bytes.data(), bytes.data() + bytes.size());
  return built;
}

uint16_t ColumnWidthUnits(double characters) {
  // Zero or negative widths give 0, the hidden width; the result is capped at 65535.
  if (characters <= 0) return 0;
  const double pixels = std::trunc(characters * 7 + 5);
  return uint16_t(std::min(65535.0, std::trunc(pixels * 256 / 7)));
}

uint16_t RowHeightForFont(uint16_t font_twips) {
  // Pixels at 96 dpi: the font's line height plus one, 15 twips each (Arial 9/10/12 pt:
  // 240/255/315 twips).
  const int pixels = (font_twips * 8 + 99) / 100 + 1;
  return uint16_t(std::min(8190, pixels * 15));
}

int BuiltInFormatId(const std::string& format) {
  static const std::pair<const char*, int> kBuiltIn[] = {
      {"0", 1},          {"0.00", 2},     {"#,##0", 3},     {"#,##0.00", 4},
      {"0%", 9},         {"0.00%", 10},   {"0.00E+00", 11}, {"# ?/?", 12},
      {"# ?\?/?\?", 13}, {"h:mm", 20},    {"h:mm:ss", 21},  {"mm:ss", 45},
      {"[h]:mm:ss", 46}, {"mm:ss.0", 47}, {"##0.0E+0", 48}, {"@", 49}};
  std::string lower;
  for (char ch : format) lower += char(std::tolower(static_cast<unsigned char>(ch)));
  // Only "General" is matched without regard to case. The table entries must match exactly, so
  // "H:MM" returns -1 and becomes a custom format.
  if (lower == "general" || lower.empty()) return 0;
  for (const auto& [text, id] : kBuiltIn) {
    if (format == text) return id;
  }
  return -1;
}

}  // namespace wb
