// The in-memory workbook behind the object model: sheets with their cells, the shared
// tables (styles, texts, font names, number formats) and the view state (selection,
// frozen panes, merged areas). The automation objects edit it; the file writer reads it.
//
// Rows and columns are 0-based here (the object model is 1-based). Every address handed
// in must lie within kMaxRows x kMaxColumns; the callers check.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/style.h"

namespace wb {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr size_t kMaxTextLength = 32767;

enum class CellKind : uint8_t { kNone, kBlank, kText, kNumber, kLogical };

struct Cell {
  union {
    double number;
    uint64_t text;  // place in WorkbookData::texts
    bool logical;
  };
  uint32_t style = 0;
  CellKind kind = CellKind::kNone;
  Cell() : number(0) {}
};

struct Rect {
  int first_row = 0, first_column = 0, last_row = 0, last_column = 0;  // inclusive
  bool Contains(int r, int c) const {
    return r >= first_row && r <= last_row && c >= first_column && c <= last_column;
  }
  bool Overlaps(const Rect& o) const {
    return first_row <= o.last_row && o.first_row <= last_row && first_column <= o.last_column &&
           o.first_column <= last_column;
  }
  bool operator==(const Rect&) const = default;
};

// Interned texts: an id per distinct byte string (font names, number formats). The
// index is a flat open-addressing table whose slots hold the text's hash beside its id:
// a probe compares hashes within the slot array and reads a text only when they match
// (a lookup makes no copy). The texts live in chunks of doubling size that never move,
// so the table grows without copying what it holds.
class TextTable {
 public:
  uint32_t Intern(std::string_view text);
  const std::string& Get(uint32_t id) const {
    const unsigned chunk = ChunkOf(id);
    return chunks_[chunk][id - FirstIdOf(chunk)];
  }
  size_t size() const { return size_; }

 private:
  static constexpr unsigned kFirstChunkBits = 8;  // chunk k holds 256 << k texts
  static unsigned ChunkOf(uint32_t id) {
    return unsigned(std::bit_width((id >> kFirstChunkBits) + 1u)) - 1;
  }
  static uint32_t FirstIdOf(unsigned chunk) {
    return ((uint32_t(1) << chunk) - 1) << kFirstChunkBits;
  }
  void Grow();
  struct FreeSlots {
    void operator()(uint64_t* p) const { std::free(p); }
  };
  std::vector<std::unique_ptr<std::string[]>> chunks_;
  size_t size_ = 0;
  // hash << 32 | (id + 1); 0 is empty. From calloc, which hands out fresh memory
  // without clearing it again.
  std::unique_ptr<uint64_t[], FreeSlots> slots_;
  size_t slot_count_ = 0;  // a power of two
};

// The texts of the cells, each stored where the cell was given it: blocks of bytes
// filled one after the other and never moved, a cell keeping its text's place (offset
// and length). An export gives nearly every cell a text, most of them new, so giving one
// appends bytes and looks nothing up; equal texts are found once, when the file is
// written (biff_stream.cc). A text a cell no longer holds leaves its bytes behind; the
// workbook compacts the store when those outweigh the held ones
// (WorkbookData::CompactTexts).
class CellTexts {
 public:
  static constexpr size_t kMaxLength = 0xFFFF;
  // The place of a new copy of text (at most kMaxLength bytes).
  uint64_t Add(std::string_view text) {
    // A text never spans two blocks: one that does not fit starts the next.
    if (text.size() > blocks_.size() * kBlockSize - end_) {
      end_ = blocks_.size() * kBlockSize;
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    }
    const uint64_t place = uint64_t(end_) << 16 | text.size();
    if (!text.empty()) std::memcpy(At(end_), text.data(), text.size());
    end_ += text.size();
    held_ += text.size();
    return place;
  }
  std::string_view Get(uint64_t place) const {
    const size_t length = size_t(place & 0xFFFF);
    return length == 0 ? std::string_view() : std::string_view(At(size_t(place >> 16)), length);
  }
  // The cell that held the text at place holds something else now.
  void Drop(uint64_t place) { held_ -= size_t(place & 0xFFFF); }
  // Whether the bytes no cell holds are worth a compaction.
  bool Wasteful() const {
    const size_t dropped = end_ - held_;
    return dropped > held_ && dropped > kBlockSize;
  }
  size_t stored_bytes() const { return blocks_.size() * kBlockSize; }
  void Swap(CellTexts& o) {
    blocks_.swap(o.blocks_);
    std::swap(end_, o.end_);
    std::swap(held_, o.held_);
  }

 private:
  static constexpr size_t kBlockSize = size_t(1) << 20;
  char* At(size_t offset) const { return blocks_[offset / kBlockSize].get() + offset % kBlockSize; }
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t end_ = 0;   // where the next text goes, across the blocks (skipped ends included)
  size_t held_ = 0;  // bytes of texts some cell holds
};

// The cells of one row, indexed by column: a run of cells in the sheet's cell blocks
// (see CellBlocks), so that a sheet of many short rows makes no allocation per row.
class CellRow {
 public:
  size_t size() const { return size_; }
  const Cell& operator[](size_t column) const { return cells_[column]; }
  Cell& operator[](size_t column) { return cells_[column]; }
  const Cell* begin() const { return cells_; }
  const Cell* end() const { return cells_ + size_; }
  Cell* begin() { return cells_; }
  Cell* end() { return cells_ + size_; }

 private:
  friend class SheetData;
  Cell* cells_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// Room for the cells of a sheet's rows: blocks handed out front to back and let go
// together with the sheet. A row that outgrows its run moves to a run twice as long and
// leaves the old one unused, which at most doubles what the rows hold. A block (32 KiB)
// stays below the size the allocator maps from the system on its own: blocks that big
// came back as fresh pages for every workbook, each a page fault.
class CellBlocks {
 public:
  // n cells in their initial state, at most kBlockCells.
  Cell* Take(size_t n) {
    if (n > left_) {
      blocks_.push_back(std::make_unique<Cell[]>(kBlockCells));
      next_ = blocks_.back().get();
      left_ = kBlockCells;
    }
    Cell* run = next_;
    next_ += n;
    left_ -= n;
    return run;
  }
  static constexpr size_t kBlockCells = 2048;
  static_assert(kBlockCells >= size_t(kMaxColumns), "a block holds the longest row");

 private:
  std::vector<std::unique_ptr<Cell[]>> blocks_;
  Cell* next_ = nullptr;
  size_t left_ = 0;
};

class WorkbookData;

class SheetData {
 public:
  std::string name;
  bool deleted = false;

  // Cells: one row per row number, indexed by column, grown on demand.
  const std::vector<CellRow>& rows() const { return rows_; }
  const Cell* Find(int row, int column) const;
  Cell& At(int row, int column);  // creates a blank-styled cell if none

  // The text (at most CellTexts::kMaxLength bytes) is stored in the workbook's texts.
  void SetText(int row, int column, std::string_view text);
  void SetNumber(int row, int column, double value);
  void SetLogical(int row, int column, bool value);
  void ClearValue(int row, int column);

  // Formatting; a column or whole-sheet change also reaches the cells that exist and is
  // remembered for cells made later.
  void FormatRect(const Rect& rect, StyleChange change);
  void FormatColumns(int first, int last, StyleChange change);
  void FormatAll(StyleChange change);
  uint32_t StyleOfNewCell(int column) const;
  uint32_t sheet_style() const { return sheet_style_; }
  int32_t column_style(int column) const { return column_style_[column]; }  // -1: none

  // Column widths in characters; negative means the default width.
  double column_width(int column) const { return column_width_[column]; }
  void set_column_width(int column, double width) { column_width_[column] = width; }

  // Merged areas; merging keeps the top-left value, the other cells become blanks in
  // the top-left cell's style. False when the area overlaps an existing one.
  bool Merge(const Rect& rect);
  const std::vector<Rect>& merges() const { return merges_; }

  Rect selection{0, 0, 0, 0};
  int active_row = 0, active_column = 0;
  int frozen_rows = 0, frozen_columns = 0;

  explicit SheetData(WorkbookData* book) : book_(book) {
    column_style_.fill(-1);
    column_width_.fill(-1);
  }

 private:
  friend class WorkbookData;
  // The text of a cell about to hold something else no longer counts as held.
  void DropText(const Cell& c);
  // Copies the texts of the text cells from one store into another, moving the cells.
  void MoveTexts(const CellTexts& from, CellTexts& to);

  WorkbookData* book_;
  std::vector<CellRow> rows_;
  CellBlocks cell_blocks_;
  uint32_t widest_row_ = 0;  // the most cells a row has had
  uint32_t sheet_style_ = 0;
  std::array<int32_t, kMaxColumns> column_style_;
  std::array<double, kMaxColumns> column_width_;
  std::vector<Rect> merges_;
};

class WorkbookData {
 public:
  WorkbookData();
  StyleTable styles;
  CellTexts texts;
  TextTable font_names;      // id 0 "Arial"
  TextTable number_formats;  // id 0 "General"
  std::vector<std::shared_ptr<SheetData>> sheets;
  int active_sheet = 0;
  std::string name;
  uint64_t created = 0;  // when the workbook was made, as a Windows FILETIME
  int code_page = 1252;  // of every text above (see runtime/code_page.h)

  // Stores the texts the cells of every sheet hold anew, without the dropped ones.
  void CompactTexts();
};

}  // namespace wb
