// The pacing of the message passes after records, on a clock the test moves.
#include "export/message_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MessagePacer, LetsAPassThroughAtMostOncePerInterval) {
  struct Step {
    uint64_t now;
    bool forced;  // a pass made anyway (before a cancel test)
    bool due;     // for the others: let through
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the first pass goes through, then one per 20 ms",
       {{1000, false, true},
        {1000, false, false},
        {1019, false, false},
        {1020, false, true},
        {1025, false, false},
        {1040, false, true}}},
      {"a forced pass starts the interval again",
       {{0, false, true}, {15, true, false}, {25, false, false}, {35, false, true}}},
      {"a long pause: due at once", {{5, false, true}, {100000, false, true}}},
      {"a clock that goes back: due",
       {{500, false, true}, {400, false, true}, {410, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t now = 0;
    exporter::MessagePacer pacer([&] { return now; });
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.now);
      now = s.now;
      if (s.forced) {
        pacer.Passed();
      } else {
        EXPECT_EQ(pacer.Due(), s.due);
      }
    }
  }
}

}  // namespace
