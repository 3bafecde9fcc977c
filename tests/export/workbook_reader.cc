/*
 * Runs an external Python reader on a saved workbook and turns its output into the same
 * `SheetState` shape the spreadsheet model records, so both can be checked by the same assertions.
 * `ReadBack` parses one tagged line per fact into a `ReadBook`, and `AsSheets` converts that,
 * putting every cell on the first sheet. `Unhex` and `Colorref` decode the text forms that `Hex`
 * and `Rgb` produce.
 */
#include "tests/export/workbook_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>

namespace export_test {

// Two lower-case hex digits per byte, high nibble first, so "A" gives "41".
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A colorref keeps red in the low byte, so the bytes are written in reverse as RRGGBB: 255 gives
// "FF0000" and 16711680 gives "0000FF".
std::string Rgb(int colorref) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", colorref & 0xFF, (colorref >> 8) & 0xFF,
                (colorref >> 16) & 0xFF);
  return buf;
}

namespace {

// Reads pairs of digits, so a lone trailing digit is dropped.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// "-" means the reader found no colour. Otherwise the outer bytes are swapped back into colorref
// order, so "FF0000" gives 255.
std::optional<int> Colorref(const std::string& rgb) {
  if (rgb == "-") return std::nullopt;
  const int value = std::stoi(rgb, nullptr, 16);
  return (value >> 16 & 0xFF) | (value & 0xFF00) | (value & 0xFF) << 16;
}

}  // namespace

// Standard error is merged into the pipe, so a failing script's message reaches the failure text.
// The lines start with S (sheet names), C (cell), M (merge), W (column width and format), F
// (frozen panes) or B (bottom edge); any other tag fails the test.
ReadBook ReadBack(const std::string& path) {
  const std::string command = std::string("/usr/bin/python3 ") + XB_SOURCE_DIR +
                              "/tests/export/read_workbook.py '" + path + "' 2>&1";
  ReadBook book;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return book;
  }
  std::string all;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) all.append(buf, n);
  // A nonzero exit fails the test, but the output is still parsed.
  EXPECT_EQ(pclose(pipe), 0) << all;
  std::istringstream lines(all);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "S") {
      // Drops the one-letter tag and its following space.
      book.sheets = line.substr(2);
    } else if (kind == "C") {
      int r, c;
      ReadCell cell;
      in >> r >> c >> cell.value >> cell.bold >> cell.color >> cell.size >> cell.fill >>
          cell.halign;
      book.cells[{r, c}] = cell;
    } else if (kind == "M") {
      book.merges.push_back(line.substr(2));
    } else if (kind == "W") {
      int col;
      double width;
      std::string format;
      in >> col >> width >> format;
      book.widths[col] = width;
      book.column_formats[col] = format;
    } else if (kind == "F") {
      book.frozen = line.substr(2);
    } else if (kind == "B") {
      book.bottom_edges.push_back(line.substr(2));
    } else {
      ADD_FAILURE() << "reader: " << line;
    }
  }
  return book;
}

// Sheet names arrive tab-separated. A value starting with "N" is a number; any other value is hex
// text after its one-character prefix.
std::vector<SheetState> AsSheets(const ReadBook& book) {
  std::vector<SheetState> sheets;
  std::istringstream names(book.sheets);
  std::string name;
  while (std::getline(names, name, '\t')) {
    sheets.emplace_back();
    sheets.back().name = name;
  }
  if (sheets.empty()) return sheets;
  SheetState& first = sheets.front();
  // Set to 10 without being read from the file.
  first.all_size = 10;
  for (const auto& [at, read] : book.cells) {
    CellState& cell = first.cells[at];
    if (read.value.rfind("N", 0) == 0) {
      cell.value = xb::Value::Number(std::stod(read.value.substr(1)));
    } else {
      cell.value = xb::Value::Text(Unhex(read.value.substr(1)));
    }
    cell.bold = read.bold != 0;
    cell.color = Colorref(read.color);
    cell.fill = Colorref(read.fill);
    cell.size = read.size;
  }
  return sheets;
}

}  // namespace export_test
