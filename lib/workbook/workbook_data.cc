/*
 * Holds the workbook's cell data: the interned text tables, the sheets stored as rows of cells
 * grown in runs, and the style changes applied to cells, columns or whole sheets. A text cell
 * keeps a table id, and a sheet drops a cell's text before giving the cell another value. The book
 * can then copy only the texts still in use into a new table once the old one counts as wasteful.
 * Every formatting path goes through StyleTable::Apply on the book's styles.
 */
#include "workbook/workbook_data.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "workbook/text_hash.h"

namespace wb {

void TextTable::Grow() {
  // Doubling from 1024 keeps the count a power of two, so a mask can pick the slot. Memory from
  // calloc is zeroed, which marks every slot empty. The old slots are reinserted by the hash they
  // store, without hashing the texts again.
  const size_t count = slot_count_ == 0 ? 1024 : slot_count_ * 2;
  std::unique_ptr<uint64_t[], FreeSlots> slots(
      static_cast<uint64_t*>(std::calloc(count, sizeof(uint64_t))));
  if (!slots) throw std::bad_alloc();
  const size_t mask = count - 1;
  for (size_t k = 0; k < slot_count_; ++k) {
    const uint64_t slot = slots_[k];
    if (slot == 0) continue;
    size_t i = size_t(slot >> 32) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  slots_ = std::move(slots);
  slot_count_ = count;
}

uint32_t TextTable::Intern(std::string_view text) {
  // Growing before the count would pass half the slots keeps at least one slot empty, so the probe
  // below always ends.
  if ((size_ + 1) * 2 > slot_count_) Grow();
  const uint32_t h = HashText(text);
  const size_t mask = slot_count_ - 1;
  size_t i = h & mask;
  for (; slots_[i] != 0; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (uint32_t(slot >> 32) != h) continue;
    const uint32_t id = uint32_t(slot) - 1;
    if (Get(id) == text) return id;
  }
  // A new text takes the next id. Chunk k holds 1 << (kFirstChunkBits + k) texts, and a chunk is
  // added when the id is the first one past the chunks already made.
  const uint32_t id = uint32_t(size_);
  const unsigned chunk = ChunkOf(id);
  if (chunk == chunks_.size())
    chunks_.push_back(std::make_unique<std::string[]>(size_t(1) << (kFirstChunkBits + chunk)));
  chunks_[chunk][id - FirstIdOf(chunk)] = text;
  ++size_;
  // The slot stores id + 1 so that 0 stays the mark of an empty slot.
  slots_[i] = uint64_t(h) << 32 | (uint64_t(id) + 1);
  return id;
}

WorkbookData::WorkbookData() {
  using namespace std::chrono;
  // A FILETIME: 100-ns intervals since 1601.
  created = uint64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count() +
                     11644473600) *
            10000000u;
  // These are interned first so that id 0 of each table matches the defaults of Style.
  font_names.Intern("Arial");
  number_formats.Intern("General");
}

void WorkbookData::CompactTexts() {
  CellTexts kept;
  // Texts are added again sheet by sheet and row by row, so only texts still held by a cell reach
  // the new table, and their ids are renumbered.
  for (const std::shared_ptr<SheetData>& sheet : sheets) sheet->MoveTexts(texts, kept);
  texts.Swap(kept);
}

const Cell* SheetData::Find(int row, int column) const {
  // Cells past the stored rows or past a row's end, and cells never written, all read as absent.
  if (row >= int(rows_.size()) || column >= int(rows_[row].size())) return nullptr;
  const Cell& c = rows_[row][column];
  return c.kind == CellKind::kNone ? nullptr : &c;
}

Cell& SheetData::At(int row, int column) {
  if (row >= int(rows_.size())) rows_.resize(row + 1);
  CellRow& cells = rows_[row];
  if (uint32_t(column) >= cells.size_) {
    if (uint32_t(column) >= widest_row_) widest_row_ = uint32_t(column) + 1;
    // Rows fill from left to right: grow by doubling rather than one cell at a time. A new
    // row takes room for as many cells as the widest row so far: the rows of a table's
    // sheet are as wide as each other.
    if (uint32_t(column) >= cells.capacity_) {
      // For example, a first row written at column 0 gets max(1, 1, 4) = 4 cells, and a later new
      // row starts with room for widest_row_ cells. A full row doubles, capped at kMaxColumns.
      const size_t capacity = std::min<size_t>(
          kMaxColumns,
          std::max<size_t>({cells.capacity_ ? size_t(cells.capacity_) * 2 : size_t(widest_row_),
                            size_t(column) + 1, 4}));
      // The existing cells are copied into a new run taken from the sheet's block pool.
      Cell* run = cell_blocks_.Take(capacity);
      std::copy(cells.begin(), cells.end(), run);
      cells.cells_ = run;
      cells.capacity_ = uint32_t(capacity);
    }
    cells.size_ = uint32_t(column) + 1;
  }
  Cell& c = cells[column];
  // A cell made here becomes blank, with the column's style when the column has one and the
  // sheet's style otherwise.
  if (c.kind == CellKind::kNone) {
    c.kind = CellKind::kBlank;
    c.style = StyleOfNewCell(column);
  }
  return c;
}

void SheetData::DropText(const Cell& c) {
  if (c.kind == CellKind::kText) book_->texts.Drop(c.text);
}

void SheetData::SetText(int row, int column, std::string_view text) {
  Cell& c = At(row, column);
  // The old text is dropped first. The compaction that may follow renumbers every text id, this
  // cell's included.
  DropText(c);
  c.kind = CellKind::kText;
  c.text = book_->texts.Add(text);
  if (book_->texts.Wasteful()) book_->CompactTexts();
}

void SheetData::SetNumber(int row, int column, double value) {
  Cell& c = At(row, column);
  DropText(c);
  c.kind = CellKind::kNumber;
  c.number = value;
}

void SheetData::SetLogical(int row, int column, bool value) {
  Cell& c = At(row, column);
  DropText(c);
  c.kind = CellKind::kLogical;
  c.logical = value;
}

void SheetData::ClearValue(int row, int column) {
  if (Find(row, column) == nullptr) return;
  Cell& c = rows_[row][column];
  DropText(c);
  // The cell keeps its style and stays present, as a blank.
  c.kind = CellKind::kBlank;
  c.number = 0;
}

void SheetData::MoveTexts(const CellTexts& from, CellTexts& to) {
  for (CellRow& cells : rows_) {
    for (Cell& c : cells) {
      if (c.kind == CellKind::kText) c.text = to.Add(from.Get(c.text));
    }
  }
}

uint32_t SheetData::StyleOfNewCell(int column) const {
  // A negative column style means the column has no style of its own.
  return column_style_[column] >= 0 ? uint32_t(column_style_[column]) : sheet_style_;
}

void SheetData::FormatRect(const Rect& rect, StyleChange change) {
  // Every cell of the rectangle is created if it is absent, so formatting A1:B2 leaves four cells
  // even where none held a value.
  for (int r = rect.first_row; r <= rect.last_row; ++r) {
    for (int c = rect.first_column; c <= rect.last_column; ++c) {
      Cell& cell = At(r, c);
      cell.style = book_->styles.Apply(cell.style, change);
    }
  }
}

void SheetData::FormatColumns(int first, int last, StyleChange change) {
  // A column without its own style starts from the sheet's style, so new cells in it get the
  // change. Existing cells are changed one by one, while absent ones take the column style when
  // they are made.
  for (int c = first; c <= last; ++c)
    column_style_[c] = int32_t(book_->styles.Apply(StyleOfNewCell(c), change));
  for (CellRow& cells : rows_) {
    for (int c = first; c <= last && c < int(cells.size()); ++c) {
      if (cells[c].kind != CellKind::kNone)
        cells[c].style = book_->styles.Apply(cells[c].style, change);
    }
  }
}

void SheetData::FormatAll(StyleChange change) {
  // Columns with a style of their own are changed as well; otherwise new cells made in them would
  // lack the change.
  sheet_style_ = book_->styles.Apply(sheet_style_, change);
  for (int32_t& s : column_style_) {
    if (s >= 0) s = int32_t(book_->styles.Apply(uint32_t(s), change));
  }
  for (CellRow& cells : rows_) {
    for (Cell& cell : cells) {
      if (cell.kind != CellKind::kNone) cell.style = book_->styles.Apply(cell.style, change);
    }
  }
}

bool SheetData::Merge(const Rect& rect) {
  // Merging the same rectangle again succeeds without changing anything, and any overlap with
  // another merge is refused.
  for (const Rect& m : merges_) {
    if (m == rect) return true;
    if (m.Overlaps(rect)) return false;
  }
  // The top-left cell is created if needed and keeps its value, while every other cell loses its
  // value and takes the top-left cell's style.
  const uint32_t style = At(rect.first_row, rect.first_column).style;
  for (int r = rect.first_row; r <= rect.last_row; ++r) {
    for (int c = rect.first_column; c <= rect.last_column; ++c) {
      if (r == rect.first_row && c == rect.first_column) continue;
      Cell& cell = At(r, c);
      DropText(cell);
      cell.kind = CellKind::kBlank;
      cell.number = 0;
      cell.style = style;
    }
  }
  merges_.push_back(rect);
  return true;
}

}  // namespace wb
