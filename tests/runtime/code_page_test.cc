// The ANSI code pages as data: known characters of each page, the fallback for a page
// not listed, and the one-byte-a-character rule the workbook file relies on.
#include <gtest/gtest.h>

#include "runtime/code_page.h"

namespace {

TEST(CodePage, KnownBytesOfEachPage) {
  struct Case {
    int code_page;
    uint8_t byte;
    uint16_t unicode;
  } cases[] = {
      {1250, 0xA5, 0x0104}, {1250, 0xB3, 0x0142}, {1250, 0x9F, 0x017A}, {1250, 0xE8, 0x010D},
      {1250, 0x80, 0x20AC}, {1250, 0x81, 0x0081}, {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F},
      {1251, 0xA8, 0x0401}, {1251, 0x88, 0x20AC}, {1251, 0x98, 0x0098}, {1252, 0x80, 0x20AC},
      {1252, 0x9F, 0x0178}, {1252, 0xE9, 0x00E9}, {1252, 0x8D, 0x008D}, {1252, 0x41, 0x0041},
      {437, 0x80, 0x20AC},  // not listed: read as 1252
  };
  for (const Case& c : cases)
    EXPECT_EQ(xb::UnicodeOfCodePage(c.code_page)[c.byte], c.unicode)
        << c.code_page << " byte " << int(c.byte);
  EXPECT_TRUE(xb::IsListedCodePage(1251));
  EXPECT_FALSE(xb::IsListedCodePage(437));
}

// Where a byte's character lies in U+0000..U+00FF it is that very byte, in every listed
// page: a text that fits Latin-1 may be stored as its own bytes.
TEST(CodePage, LatinOneCharactersAreTheirOwnBytes) {
  for (int code_page : {1250, 1251, 1252}) {
    const xb::ByteToUnicode& page = xb::UnicodeOfCodePage(code_page);
    for (int b = 0; b < 256; ++b) {
      if (page[size_t(b)] <= 0xFF) {
        EXPECT_EQ(page[size_t(b)], b) << code_page << " " << b;
      }
    }
  }
  EXPECT_TRUE(xb::FitsLatin1("caf\xE9", xb::UnicodeOfCodePage(1252)));
  EXPECT_FALSE(xb::FitsLatin1("caf\xE9", xb::UnicodeOfCodePage(1251)));  // "cafй"
  EXPECT_FALSE(xb::FitsLatin1("\x80", xb::UnicodeOfCodePage(1252)));
  EXPECT_TRUE(xb::FitsLatin1("", xb::UnicodeOfCodePage(1250)));
}

}  // namespace
