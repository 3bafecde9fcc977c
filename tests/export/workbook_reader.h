// A saved workbook as an independent reader sees it: python3-xlrd with formatting, run
// through tests/export/read_workbook.py. The export tests check the built-in engine's
// files with it, in the same terms as the spreadsheet model's view of a run.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/export/sheet_model.h"

namespace export_test {

struct ReadCell {
  std::string value;  // "T" + hex of the text, or "N" + the number
  int bold = 0;
  std::string color, fill;  // RRGGBB, or "-" for none
  double size = 0;
  int halign = 0;
};

struct ReadBook {
  std::string sheets;  // the sheet names, tab separated
  std::map<std::pair<int, int>, ReadCell> cells;
  std::vector<std::string> merges;
  std::map<int, double> widths;
  std::map<int, std::string> column_formats;
  std::string frozen;
  std::vector<std::string> bottom_edges;  // "row column line-style"
};

// Reads path; a reader that fails or prints what it should not is a test failure.
ReadBook ReadBack(const std::string& path);

// The first sheet's cells in the model's terms: values (numbers or Windows texts), bold,
// font colour and fill as COLORREF (none when automatic), font size. Sheet names become
// one SheetState each, only the first with cells.
std::vector<SheetState> AsSheets(const ReadBook& book);

std::string Hex(const std::string& s);
std::string Rgb(int colorref);  // COLORREF to RRGGBB

}  // namespace export_test
