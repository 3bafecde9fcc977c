// The error dialog's controls and rectangles, in layout units.
#include <gtest/gtest.h>

#include "errors/dialog_layout.h"

namespace {

using errors::ControlKind;

// Fields in top, left, bottom, right order. The defaulted == lets EXPECT_EQ compare whole
// rectangles.
struct Rect {
  int top, left, bottom, right;
  friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Of(const errors::LayoutControl& c) {
  return {c.top, c.left, c.bottom, c.right};
}

TEST(DialogLayout, ButtonsByCount) {
  const struct {
    bool retry, def, nt;
    std::vector<ControlKind> order;  // the buttons in tab order
    std::vector<int> lefts;
    // With all three buttons, Quit is the default button again and Retry moves to left 13. With
    // exactly two buttons, none is the default.
    bool quit_default;
  } cases[] = {
      {false, false, true, {ControlKind::kQuit}, {75}, true},
      {true, false, true, {ControlKind::kQuit, ControlKind::kRetry}, {75, 135}, false},
      {false, true, true, {ControlKind::kQuit, ControlKind::kDefault}, {75, 135}, false},
      {true,
       true,
       true,
       {ControlKind::kQuit, ControlKind::kRetry, ControlKind::kDefault},
       {75, 13, 135},
       true},
      {true,
       true,
       false,
       {ControlKind::kQuit, ControlKind::kRetry, ControlKind::kDefault},
       {75, 13, 135},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.retry << c.def << c.nt);
    // The request takes nt first, then retry and default, an order that differs from the cases'
    // fields.
    const auto controls = errors::ErrorDialogLayout({c.nt, c.retry, c.def, "d", "ERROR_1.log"});
    std::vector<ControlKind> buttons;
    std::vector<int> lefts;
    // The button row sits at 164 on the NT family and at 140 otherwise, and every button is 11
    // high and 50 wide.
    const int top = c.nt ? 164 : 140;
    for (const auto& x : controls) {
      if (x.kind != ControlKind::kQuit && x.kind != ControlKind::kRetry &&
          x.kind != ControlKind::kDefault)
        continue;
      buttons.push_back(x.kind);
      lefts.push_back(x.left);
      EXPECT_EQ(Of(x), (Rect{top, x.left, top + 11, x.left + 50}));
      EXPECT_EQ(x.default_button, x.kind == ControlKind::kQuit && c.quit_default);
    }
    EXPECT_EQ(buttons, c.order);
    EXPECT_EQ(lefts, c.lefts);
  }
}

TEST(DialogLayout, ControlsInTabOrderWithTheirRectangles) {
  for (bool nt : {true, false}) {
    SCOPED_TRACE(nt);
    const auto c =
        errors::ErrorDialogLayout({nt, true, true, "   Error description : x\r\n", "ERROR_4.log"});
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(c[0].kind, ControlKind::kDescription);
    EXPECT_EQ(c[0].text, "   Error description : x\r\n");
    EXPECT_EQ(Of(c[0]), (Rect{3, 4, 23, 193}));
    EXPECT_EQ(c[1].text, "&Stack List :");
    EXPECT_EQ(Of(c[1]), (Rect{25, 6, 39, 79}));
    EXPECT_EQ(c[2].kind, ControlKind::kStackList);
    EXPECT_EQ(Of(c[2]), (Rect{38, 4, nt ? 160 : 142, 193}));
    EXPECT_EQ(c[6].kind, ControlKind::kOpenFile);
    EXPECT_EQ(c[6].text, "ERROR_4.log - Open file");
    EXPECT_EQ(Of(c[6]), (Rect{24, 70, 34, 150}));
    const std::string first = "Schicken Sie uns bitte die : < FEHLER_1.log bis 10  >  DATEIEN ";
    EXPECT_EQ(c[7].text, first);
    // The width is 6 units per character less 4, so a 10-character text starting at 20 would end
    // at 76.
    EXPECT_EQ(Of(c[7]), (Rect{180, 20, 195, 20 + 6 * static_cast<int>(first.size()) - 4}));
    EXPECT_EQ(c[8].text.rfind("an Fax : ", 0), 0u);
    EXPECT_NE(c[8].text.find(" oder E-Mail : "), std::string::npos);
    EXPECT_EQ(c[8].top, 187);
    EXPECT_EQ(c[8].left, 25);
    EXPECT_EQ(c[9].text, "um den / die aufgetretenen Fehler  zu beheben !!!");
    EXPECT_EQ(c[9].top, 194);
    EXPECT_EQ(c[9].left, 35);
    // The client height follows the family: 410 on the NT family, 360 otherwise.
    EXPECT_EQ(errors::ErrorDialogClientHeight(nt), nt ? 410 : 360);
  }
}

// Inclusive rectangles share a unit.
bool Overlap(const errors::LayoutControl& a, const errors::LayoutControl& b) {
  // Bounds are inclusive, so rectangles that only touch at an edge also count as overlapping.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

TEST(DialogLayout, NoControlCoversTheDescription) {
  // The three bits run through all eight combinations of nt, retry and default.
  for (int bits = 0; bits < 8; ++bits) {
    const bool nt = bits & 1, retry = bits & 2, def = bits & 4;
    SCOPED_TRACE(bits);
    const auto c = errors::ErrorDialogLayout({nt, retry, def, "d\r\n", "ERROR_1.log"});
    ASSERT_EQ(c[0].kind, ControlKind::kDescription);
    for (size_t i = 1; i < c.size(); ++i) EXPECT_FALSE(Overlap(c[0], c[i])) << c[i].text;
  }
}

TEST(DialogLayout, AnUnwrittenLogIsShownAsNotWritten) {
  EXPECT_EQ(errors::OpenFileCaption("ERROR_1.log", true), "ERROR_1.log - Open file");
  EXPECT_EQ(errors::OpenFileCaption("ERROR_3.log", false), "ERROR_3.log - not written");
  // Without a file name, the caption falls back to "Log file".
  EXPECT_EQ(errors::OpenFileCaption("", false), "Log file - not written");
}

}  // namespace
