// Stored table text (OEM) to Windows (ANSI) text, for the grids and the workbooks alike:
// one byte for one byte, so lengths and blanks stay. A table whose header marks its code page is
// converted from that page, any other from the system's OEM page. On Windows the system does the
// conversion; elsewhere 437 and 850 (and an unmarked table, taken as 437) are converted by tables
// to Windows-1252, a 1252 table is kept as it is, and characters without an equivalent
// become '?'.
#pragma once

#include <string>
#include <string_view>

namespace xb {

std::string TableTextToAnsi(std::string_view text, int table_code_page = 0);
// The same into *out, whose storage is reused (text must not be a view of *out).
void TableTextToAnsi(std::string_view text, int table_code_page, std::string* out);

}  // namespace xb
