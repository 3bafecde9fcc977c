// Every member that changes a cell style, used on cells that have only the default style
// so far: the change interns a new style, which grows the style table under any reference
// into it (run under AddressSanitizer), and the value reads back afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "automation_driver.h"

namespace wbtest {
namespace {

using Part = std::function<xb::Value(const xb::Value& range)>;

xb::Value Self(const xb::Value& range) {
  return range;
}
xb::Value Font(const xb::Value& range) {
  return Get(range, "Font");
}
xb::Value Interior(const xb::Value& range) {
  return Get(range, "Interior");
}
Part Border(int edge) {
  return [edge](const xb::Value& range) { return Get(range, "Borders", {N(edge)}); };
}
xb::Value AllBorders(const xb::Value& range) {
  return Get(range, "Borders");
}

struct Case {
  const char* name;
  Part part;
  const char* member;
  xb::Value value;
  xb::Value expected;
  const char* block_cell;  // a cell of the range B2:C3 the change reaches
  double line_style;       // a weight also draws the edge: the line style then; 0 unchecked
};

void ExpectSame(const xb::Value& got, const xb::Value& want) {
  EXPECT_EQ(xb::ValueAsText(got), xb::ValueAsText(want));
  EXPECT_EQ(got.TypeLetter(), want.TypeLetter());
}

TEST(WorkbookStyleMembers, EachChangeOnAFreshRangeReadsBack) {
  const Case cases[] = {
      {"alignment", Self, "HorizontalAlignment", N(-4108), N(-4108), "B2", 0},
      {"number format", Self, "NumberFormat", T("0.00"), T("0.00"), "B2", 0},
      {"font size", Font, "Size", N(12), N(12), "B2", 0},
      {"font name", Font, "Name", T("Courier New"), T("Courier New"), "B2", 0},
      {"bold", Font, "Bold", L(true), L(true), "B2", 0},
      {"italic", Font, "Italic", L(true), L(true), "B2", 0},
      {"font colour", Font, "Color", N(255), N(255), "B2", 0},
      {"font colour index", Font, "ColorIndex", N(5), N(5), "B2", 0},
      {"fill colour", Interior, "Color", N(65280), N(65280), "B2", 0},
      {"fill colour index", Interior, "ColorIndex", N(6), N(6), "B2", 0},
      {"no fill", Interior, "ColorIndex", N(-4142), N(-4142), "B2", 0},
      {"left line style", Border(7), "LineStyle", N(-4115), N(-4115), "B2", 0},
      {"top weight thick", Border(8), "Weight", N(4), N(4), "B2", 1},
      {"bottom weight medium", Border(9), "Weight", N(-4138), N(-4138), "C3", 1},
      {"right weight hairline", Border(10), "Weight", N(1), N(1), "C3", 1},
      {"bottom weight thin", Border(9), "Weight", N(2), N(2), "C3", 1},
      {"bottom colour index", Border(9), "ColorIndex", N(3), N(3), "C3", 0},
      {"right colour", Border(10), "Color", N(255), N(255), "C3", 0},
      {"all edges weight", AllBorders, "Weight", N(4), N(4), "B2", 1},
      {"all edges line style", AllBorders, "LineStyle", N(4), N(4), "B2", 0},
      {"all edges colour index", AllBorders, "ColorIndex", N(-4105), N(-4105), "B2", 0},
  };
  for (const Case& c : cases) {
    for (const char* address : {"B2", "B2:C3"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + address);
      Book b;  // only the default style so far
      Put(c.part(Get(b.sheet, "Range", {T(address)})), c.member, c.value);
      const bool block = std::string(address) != "B2";
      const xb::Value shown = c.part(Get(b.sheet, "Range", {T(block ? c.block_cell : "B2")}));
      ExpectSame(Get(shown, c.member), c.expected);
      if (c.line_style != 0) {
        EXPECT_EQ(Get(shown, "LineStyle").number(), c.line_style);
      }
    }
  }
}

}  // namespace
}  // namespace wbtest
