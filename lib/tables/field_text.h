// The text of a field of the current record, as the grids show it: every field type as
// one line, in the run time's formats.
//   C, M, V: the text as stored (V at its stored length); D: the date format;
//   T, @: the date format, a blank and hh:mm:ss; L: .T. or .F.;
//   N, F: the number in the field's width and decimals; I, +: the whole number;
//   B, O: with the field's decimals; Y: with four decimals (numbers trimmed);
//   Q, W, G, P and _NullFlags: "<binary, n bytes>", never the bytes themselves;
//   a null value (Visual FoxPro null flags): ".NULL.".
// At end of table the texts of the empty values; out of range or no table: "".
#pragma once

#include <string>

namespace tables {

std::string FieldText(int position);

// The marker that stands for binary contents of `size` bytes.
std::string BinaryMarker(size_t size);

}  // namespace tables
