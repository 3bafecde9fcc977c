#include "runtime/value.h"

#include <gtest/gtest.h>

#include "runtime/settings.h"

namespace {

class Thing : public xb::Object {
 public:
  std::string ClassName() const override { return "TTHING"; }
};

// An object that says when it goes, with a part inside it (as a range holds its font)
// and a value of its own (as an object may hold the last handle of another).
class Whole : public xb::Object {
 public:
  class Part : public xb::Object {
   public:
    explicit Part(Whole* whole) { CountOn(whole); }
    std::string ClassName() const override { return "TPART"; }
  };
  explicit Whole(int* freed) : freed_(freed) {}
  ~Whole() override { ++*freed_; }
  std::string ClassName() const override { return "TWHOLE"; }
  Part part{this};
  xb::Value held;

 private:
  int* freed_;
};

TEST(Value, TypeLettersAndTextByType) {
  xb::ResetSettings();
  xb::Set(xb::kSetDateFormat, xb::Value::Text("dd.mm.yy"));
  xb::SetCentury(true);
  struct Case {
    xb::Value v;
    char letter;
    const char* text;
  } cases[] = {
      {xb::Value::Text("abc "), 'C', "abc "},
      {xb::Value::Memo("memo"), 'M', "memo"},
      {xb::Value::Number(12), 'N', "12"},
      {xb::Value::Number(12.5, 2), 'N', "12.50"},
      {xb::Value::FromDate(xb::Date::FromYmd(2008, 12, 9)), 'D', "09.12.2008"},
      {xb::Value::Logical(true), 'L', ".T."},
      {xb::Value::Logical(false), 'L', ".F."},
      {xb::Value::FromArray({xb::Value()}), 'A', "{ ... }"},
      {xb::Value::FromObject(xb::MakeRef<Thing>()), 'O', "Object"},
      {xb::Value::FromBlock({"MAIN", nullptr}), 'B', "{|| ... }"},
      {xb::Value::FromHash({}), 'H', ""},
      {xb::Value::Pointer(nullptr), 'P', ""},
      {xb::Value(), 'U', ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.TypeLetter(), c.letter);
    EXPECT_EQ(xb::ValueAsText(c.v), c.text) << c.letter;
  }
  xb::ResetSettings();
}

TEST(Value, Emptiness) {
  EXPECT_TRUE(xb::IsEmptyValue(xb::Value()));
  EXPECT_TRUE(xb::IsEmptyValue(xb::Value::Text(" \t\r\n")));
  EXPECT_FALSE(xb::IsEmptyValue(xb::Value::Text(" x")));
  EXPECT_TRUE(xb::IsEmptyValue(xb::Value::Number(0)));
  EXPECT_FALSE(xb::IsEmptyValue(xb::Value::Number(0.5)));
}

// Objects are counted by their handles and values: copies count, moves pass the use on,
// the last one frees, and a part's handles keep its whole alive.
TEST(Value, ObjectHandlesCountTheirUsesAndTheLastFrees) {
  int freed = 0;
  {
    xb::Ref<Whole> whole = xb::MakeRef<Whole>(&freed);
    EXPECT_EQ(whole.use_count(), 1u);
    xb::Value a = xb::Value::FromObject(whole);
    xb::Value b = a;             // copy: one more
    xb::Value c = std::move(b);  // move: the same use
    EXPECT_TRUE(b.IsNil());
    EXPECT_EQ(whole.use_count(), 3u);  // whole, a, c
    c = a;                             // copy over the same object
    xb::Value& same = a;
    a = std::move(same);  // onto itself: nothing changes
    EXPECT_EQ(whole.use_count(), 3u);
    xb::Ref<xb::Object> taken = c.TakeObject();
    EXPECT_TRUE(c.IsNil());
    EXPECT_EQ(whole.use_count(), 3u);
    xb::Ref<Whole::Part> part(&whole->part);  // counts on the whole
    EXPECT_EQ(whole.use_count(), 4u);
    whole.reset();
    a = xb::Value();
    taken.reset();
    EXPECT_EQ(freed, 0);  // the part's handle keeps the whole
    EXPECT_EQ(part.use_count(), 1u);
    xb::Value part_value = xb::Value::FromObject(std::move(part));
    EXPECT_EQ(part_value.object()->ClassName(), "TPART");
  }
  EXPECT_EQ(freed, 1);

  // A value given the object that holds the only other use of it: the old payload goes
  // last, after the new one is in place.
  int outer_freed = 0, inner_freed = 0;
  {
    xb::Value outer = xb::Value::FromObject(xb::MakeRef<Whole>(&outer_freed));
    auto* outer_object = static_cast<Whole*>(outer.object().get());
    outer_object->held = xb::Value::FromObject(xb::MakeRef<Whole>(&inner_freed));
    outer = std::move(outer_object->held);  // the outer object goes; inner moves out first
    EXPECT_EQ(outer_freed, 1);
    EXPECT_EQ(inner_freed, 0);
    EXPECT_EQ(outer.object()->ClassName(), "TWHOLE");
  }
  EXPECT_EQ(inner_freed, 1);
  EXPECT_TRUE(xb::Value::FromObject(nullptr).IsObject());
  EXPECT_FALSE(xb::Value::FromObject(nullptr).object());
}

TEST(Value, SharedArraysAreHandles) {
  xb::Value a = xb::Value::FromArray({xb::Value::Number(1)});
  xb::Value b = a;
  b.mutable_array().push_back(xb::Value::Number(2));
  EXPECT_EQ(a.array().size(), 2u);
}

}  // namespace
