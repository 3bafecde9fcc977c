// The two number texts of the sheets. Neither depends on the fixed-decimals setting.
//   ValueText: a VALUE field in its own width and decimals, right-aligned
//     (width 10, 2 decimals: 10 characters).
//   TotalText: a running total in 10 integer places (20 when it is at least
//     10000000000 or at most -999999999), then, with decimals, a point and that many
//     decimals; right-aligned (2 decimals: 13 characters).
#pragma once

#include <string>
#include <string_view>

namespace exporter {

std::string ValueText(double value, int width, int decimals);
// Whether the stored text of a number field is already what ValueText writes for the
// value it holds (right-aligned in the field's width, exactly its decimals, no leading
// zeros, no minus before a zero, at most 15 digits); then *value is that value, as the
// field reads. A sheet takes such a text as it is stored, without reading and writing
// the number.
bool StoredAsWritten(std::string_view stored, int decimals, double* value);
std::string TotalText(double total, int decimals);

}  // namespace exporter
