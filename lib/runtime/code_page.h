// Single-byte Windows ("ANSI") code pages as data, so that every system converts the same
// bytes to the same characters: the UTF-16 unit of each byte of 1250 (Central European),
// 1251 (Cyrillic) and 1252 (Western). A byte a page leaves undefined maps to the C1
// control of the same value, as the Windows conversion does; a page not listed here is
// converted as 1252. Bytes below 0x80 are ASCII in every one of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace xb {

constexpr int kWesternCodePage = 1252;

using ByteToUnicode = std::array<uint16_t, 256>;

// The conversion of code_page (1252's for a page not listed).
const ByteToUnicode& UnicodeOfCodePage(int code_page);
// Whether this module has the page's own conversion.
bool IsListedCodePage(int code_page);

// True when every byte of the text is a character of U+0000..U+00FF under this page (a
// file format may then keep the text one byte a character, the byte being the code unit).
bool FitsLatin1(std::string_view text, const ByteToUnicode& page);

}  // namespace xb
