/*
 * Tests three runtime services. The procedure call chain is built by XB_PROC frames, which are
 * pushed on entry and gone once the procedure returns, and CallChain::ProcName and At look it up
 * by level. The class registry gives each class name one number. ElapsedSeconds and
 * TimeFromStartText turn two day-and-seconds points into a text.
 */
#include "runtime/call_chain.h"

#include <gtest/gtest.h>

#include "runtime/class_registry.h"
#include "runtime/start_time.h"

namespace {

// Filled only by the innermost Level call; the test clears it first, since it is shared file-level
// state.
std::vector<std::string> seen;

void Level(int n) {
  // Level(2) pushes frames P2, P1 and then ASKER, so the innermost frame, the one that asks, is
  // ASKER.
  XB_PROC(n == 0 ? std::string("ASKER") : "P" + std::to_string(n));
  if (n > 0) {
    Level(n - 1);
    return;
  }
  // The chain holds ASKER, P1, P2 and MAIN, so level 4 lies past the outermost frame and gives "".
  for (int level = 0; level <= 4; ++level) seen.push_back(xb::CallChain::ProcName(level));
}

TEST(CallChain, LevelsCountFromTheAskingProcedure) {
  seen.clear();
  XB_PROC("MAIN");
  Level(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"ASKER", "P1", "P2", "MAIN", ""}));
  // Level's frames are gone after it returns, so level 0 is MAIN again.
  EXPECT_EQ(xb::CallChain::ProcName(0), "MAIN");
}

TEST(CallChain, FramesKnowFileLineAndVariables) {
  int count = 7;
  std::string name = "abc";
  XB_PROC("TSHEET:ADDROW");
  xb_frame_.Param(xb::View("NCOUNT", &count)).Local(xb::View("CNAME", &name));
  XB_LINE();
  // XB_LINE records the line it stands on, which is the line above this one.
  int line = __LINE__ - 1;
  const xb::Frame* f = xb::CallChain::At(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name(), "TSHEET:ADDROW");
  EXPECT_EQ(f->file(), "call_chain_test.cc");
  EXPECT_EQ(f->line(), line);
  count = 8;  // views read the variable when asked
  EXPECT_EQ(f->params()[0].get().number(), 8);
  EXPECT_EQ(f->locals()[0].get().text(), "abc");
  // Only this test's XB_PROC frame is on the chain, so level 1 has no frame.
  EXPECT_EQ(xb::CallChain::At(1), nullptr);
}

TEST(ClassRegistry, EachClassOnceInOrderOfCreation) {
  int before = xb::ClassCount();
  int a = xb::RegisterClassName("TTESTCLASSA");
  int b = xb::RegisterClassName("TTESTCLASSB");
  // Registering a name again returns its first number and adds no class.
  EXPECT_EQ(xb::RegisterClassName("TTESTCLASSA"), a);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(xb::ClassCount(), before + 2);
  EXPECT_EQ(xb::ClassName(b), "TTESTCLASSB");
  // Number 0 belongs to no class and gives an empty name.
  EXPECT_EQ(xb::ClassName(0), "");
}

TEST(TimeFromStart, ElapsedAcrossDaysAndText) {
  xb::Date d = xb::Date::FromYmd(2008, 12, 9);
  xb::Date next{d.julian + 1};
  xb::Date after{d.julian + 2};
  // 3600 s on day d to 3600 s on the next day is 86400 s, shown as 24 hours; the text ends with a
  // blank.
  EXPECT_EQ(xb::TimeFromStartText(xb::ElapsedSeconds(d, 3600, next, 3600)),
            "24 hours 0 mins 0 secs ");
  EXPECT_EQ(xb::TimeFromStartText(xb::ElapsedSeconds(d, 3600, after, 3600)),
            "48 hours 0 mins 0 secs ");
  // 3733.9 - 10 = 3723.9 s, which is 1 h 2 min 3 s; the fraction is dropped.
  EXPECT_EQ(xb::TimeFromStartText(xb::ElapsedSeconds(d, 10, d, 3733.9)), "1 hours 2 mins 3 secs ");
  // An end before the start gives 0, not a negative time.
  EXPECT_EQ(xb::ElapsedSeconds(next, 10, d, 3733.9), 0);
}

}  // namespace
