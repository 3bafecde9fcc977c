/*
 * Tests text equality as switched by the kSetExact setting, TextIdentical, which ignores that
 * setting, ValueEquals on nil and mixed types, and SameBytes at every length up to 20. Each
 * settings test calls ResetSettings before and after, so the EXACT value does not carry into other
 * tests.
 */
#include "runtime/text_compare.h"

#include <gtest/gtest.h>

#include "runtime/same_bytes.h"
#include "runtime/settings.h"

namespace {

// One pair of texts with the result TextEquals gives under EXACT ON and under EXACT OFF.
struct Case {
  const char* left;
  const char* right;
  bool exact_on;
  bool exact_off;
};

// In both modes trailing blanks on either side are ignored, while case and leading blanks count.
// With EXACT OFF, a left text that starts with the right one is also equal, so "abc" equals "" but
// "ID-No" does not equal "ID-No.".
const Case kCases[] = {
    {"ID-No.", "ID-No.", true, true},
    {"ID-No.", "ID-No.   ", true, true},
    {"ID-No.   ", "ID-No.", true, true},
    {"ID-No.", "ID-No", false, true},  // non-exact: the left starts with the right
    {"ID-No", "ID-No.", false, false},
    {"ID-No.", "id-no.", false, false},   // case matters
    {" ID-No.", "ID-No.", false, false},  // leading blanks count
    {"", "   ", true, true},
    {"   ", "", true, true},
    {"", "", true, true},
    {"abc", "", false, true},  // non-exact: everything equals an empty right text
    {"ab c", "ab", false, true},
    {"Program 01", "program 01", false, false},
    {"Program 01", "Program 01 ", true, true},
    {"Program 01", "Program 010", false, false},
};

TEST(TextEquality, ExactOnAndOffFollowTheirRules) {
  for (const Case& c : kCases) {
    // Reset for each case so that only the EXACT value differs between the two checks.
    xb::ResetSettings();
    xb::Set(xb::kSetExact, xb::Value::Text("ON"));
    EXPECT_EQ(xb::TextEquals(c.left, c.right), c.exact_on)
        << "on: '" << c.left << "' = '" << c.right << "'";
    xb::Set(xb::kSetExact, xb::Value::Text("OFF"));
    EXPECT_EQ(xb::TextEquals(c.left, c.right), c.exact_off)
        << "off: '" << c.left << "' = '" << c.right << "'";
  }
  xb::ResetSettings();
}

TEST(TextEquality, IdentityIgnoresTheSetting) {
  xb::ResetSettings();
  xb::Set(xb::kSetExact, xb::Value::Text("ON"));
  // Even with EXACT ON, a trailing blank or a difference in case makes two texts not identical.
  EXPECT_TRUE(xb::TextIdentical("ERRORDIALO", "ERRORDIALO"));
  EXPECT_FALSE(xb::TextIdentical("ERRORDIALO", "ERRORDIALO "));
  EXPECT_FALSE(xb::TextIdentical("errordialo", "ERRORDIALO"));
  xb::ResetSettings();
}

TEST(TextEquality, AbsentValueEqualsNoTextAndRaisesNothing) {
  xb::ResetSettings();
  xb::Set(xb::kSetExact, xb::Value::Text("ON"));
  // Nil equals only nil, and a text compared with a number is simply unequal; "ab " equals "ab"
  // through the trailing-blank rule.
  EXPECT_FALSE(xb::ValueEquals(xb::Value(), xb::Value::Text("")));
  EXPECT_FALSE(xb::ValueEquals(xb::Value::Text("ID-No."), xb::Value()));
  EXPECT_TRUE(xb::ValueEquals(xb::Value(), xb::Value()));
  EXPECT_TRUE(xb::ValueEquals(xb::Value::Text("ab "), xb::Value::Text("ab")));
  EXPECT_FALSE(xb::ValueEquals(xb::Value::Text("1"), xb::Value::Number(1)));
  xb::ResetSettings();
}

// Every length the word-wise comparison treats apart (none, under four, four to eight,
// whole words and a tail), with a difference at each place in turn.
TEST(SameBytes, FindsADifferenceAtEveryPlaceOfEveryLength) {
  // base has 32 characters, so substr(0, n + 1) is always one longer than a for every n up to 20.
  const std::string base = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
  for (size_t n = 0; n <= 20; ++n) {
    const std::string a = base.substr(0, n);
    EXPECT_TRUE(xb::SameBytes(a, std::string(a))) << n;
    // Texts of different lengths are never the same bytes.
    EXPECT_FALSE(xb::SameBytes(a, base.substr(0, n + 1))) << n;
    for (size_t at = 0; at < n; ++at) {
      std::string b = a;
      // XOR with 0x20 switches a letter's case, giving a one-byte difference at position at.
      b[at] = char(b[at] ^ 0x20);
      EXPECT_FALSE(xb::SameBytes(a, b)) << n << " at " << at;
    }
  }
}

}  // namespace
