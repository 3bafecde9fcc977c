// The number texts of the sheets.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "export/value_text.h"
#include "runtime/settings.h"
#include "tables/dbf_format.h"

namespace exporter {
namespace {

// `ValueText` must give the number right-aligned in exactly the field width. `TotalText` takes no
// width, so its full expected text is listed, e.g. 7.5 with 2 decimals gives nine blanks then
// "7.50".
TEST(ExportTexts, ValueAndTotalTexts) {
  struct Case {
    double n;
    int width, decimals;
    std::string value, total;
  };
  const Case cases[] = {
      {7.5, 10, 2, "      7.50", "         7.50"},
      {-50, 10, 2, "    -50.00", "       -50.00"},
      {0, 10, 2, "      0.00", "         0.00"},
      {1234567.891, 10, 2, "1234567.89", "   1234567.89"},
      {12, 5, 0, "   12", "        12"},
      {9999999999.0, 14, 2, " 9999999999.00", "9999999999.00"},
      {10000000000.0, 15, 2, " 10000000000.00", "         10000000000.00"},
      {-999999999.0, 13, 2, " -999999999.00", "          -999999999.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(ValueText(c.n, c.width, c.decimals),
              c.value.substr(c.value.size() - static_cast<size_t>(c.width)));
    EXPECT_EQ(TotalText(c.n, c.decimals), c.total);
  }
}

// A stored number text taken as it is must be exactly the text written for the value the
// field reads as (the same bits); the ones it declines go the long way.
TEST(ExportTexts, StoredNumberTextsTakenAsTheyAreAreTheTextsWritten) {
  // `stored` is the field's raw text, `decimals` its declared decimals, and `taken` whether
  // `StoredAsWritten` accepts it unchanged.
  struct Case {
    const char* stored;
    int decimals;
    bool taken;
  } cases[] = {
      {"   1234.56", 2, true},
      {"     -7.50", 2, true},
      {"      0.05", 2, true},
      {"0.00", 2, true},
      {"  12", 0, true},
      {"-3", 0, true},
      {"  -0.00", 2, false},
      {"   .50", 2, false},
      {"  012.50", 2, false},
      {" 12.5", 2, false},
      {"12.50 ", 2, false},
      {"  +12.50", 2, false},
      {"  12,50", 2, false},
      {"  1e5", 0, false},
      {"   12.", 0, false},
      {"        ", 2, false},
      {"- 12.50", 2, false},
      {"9999999999999.99", 2, true},
      {"99999999999999.99", 2, false},  // 16 digits
  };
  // Each text is decoded as an 'N' field exactly as wide as the text, the way the table reader
  // would read it.
  for (const Case& c : cases) {
    const std::string_view stored = c.stored;
    SCOPED_TRACE(c.stored);
    tables::FieldInfo f;
    f.type = 'N';
    f.width = int(stored.size());
    f.decimals = c.decimals;
    const double read =
        tables::DecodeField(f, reinterpret_cast<const uint8_t*>(stored.data()), false).number();
    double value = 1;
    ASSERT_EQ(StoredAsWritten(stored, c.decimals, &value), c.taken);
    if (!c.taken) continue;
    // The comparison is of bytes, so -0.0 against 0.0 counts as a difference where == would not.
    EXPECT_EQ(std::memcmp(&value, &read, sizeof value), 0) << value << " " << read;
    EXPECT_EQ(ValueText(read, f.width, c.decimals), stored);
  }
  // Right-aligned texts of random numbers of every size, as other programs store them.
  std::mt19937_64 random(20261213);
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    // The point goes before the last `decimals` digits. When there are no more digits than
    // decimals there is either no point or a leading one, and leading zeros can occur.
    const int decimals = int(random() % 5);
    const int digits = 1 + int(random() % 15);
    std::string text = random() % 3 == 0 ? "-" : "";
    for (int d = 0; d < digits; ++d) {
      if (d == digits - decimals && decimals > 0) text += '.';
      text += char('0' + random() % 10);
    }
    // Zero to three leading blanks.
    const std::string stored = std::string(size_t(random() % 4), ' ') + text;
    tables::FieldInfo f;
    f.type = 'N';
    f.width = int(stored.size());
    f.decimals = decimals;
    const double read =
        tables::DecodeField(f, reinterpret_cast<const uint8_t*>(stored.data()), false).number();
    double value = 0;
    // Declined texts are skipped; each accepted one must decode to the same bits and be rebuilt
    // exactly.
    if (!StoredAsWritten(stored, decimals, &value)) continue;
    ++taken;
    ASSERT_EQ(std::memcmp(&value, &read, sizeof value), 0) << stored;
    ASSERT_EQ(ValueText(read, f.width, decimals), stored);
  }
  // Over three quarters of the 20000 random texts must be accepted.
  EXPECT_GT(taken, 15000);  // most such texts are taken as they are
}

}  // namespace
}  // namespace exporter
