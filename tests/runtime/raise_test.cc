/*
 * Tests the error runtime. A replaceable handler answers each raised Error, and Raise turns that
 * answer into a Resolution according to the error's can_retry, can_default and can_substitute
 * flags. When the answer is not allowed, Raise shows an alert naming 9001 and ends the program
 * with exit code 1. QuitAndAlertCatcher makes that end throw QuitTrap and collects the alerts,
 * while HandlerScope puts the previous handler back. The file also covers RetryUntilDone, zero
 * divisors in Divide and Modulus, MinimalErrorHandler, exit procedures run by Quit, and
 * BeginSequence with DoBreak.
 */
#include "runtime/error.h"

#include <gtest/gtest.h>

#include "quit_trap.h"
#include "runtime/call_chain.h"
#include "runtime/retry.h"
#include "runtime/sequence.h"

namespace {

// Installs a handler for one test and puts the old one back.
class HandlerScope {
 public:
  // SetErrorHandler returns the handler it replaces; the destructor reinstalls it so later tests
  // see the handler they started with.
  explicit HandlerScope(xb::ErrorHandler h) : old_(xb::SetErrorHandler(std::move(h))) {}
  ~HandlerScope() { xb::SetErrorHandler(old_); }

 private:
  xb::ErrorHandler old_;
};

TEST(GenericCodes, Descriptions) {
  EXPECT_EQ(xb::GenericDescription(0), "Unknown error");
  EXPECT_EQ(xb::GenericDescription(5), "Zero divisor");
  EXPECT_EQ(xb::GenericDescription(21), "Open error");
  EXPECT_EQ(xb::GenericDescription(35), "Workarea not in use");
  EXPECT_EQ(xb::GenericDescription(41), "Lock Failure");
  // Codes without a description, such as 19 and 1001, give an empty text.
  EXPECT_EQ(xb::GenericDescription(19), "");
  EXPECT_EQ(xb::GenericDescription(1001), "");
}

TEST(Error, NewObjectDefaults) {
  xb::Error e;
  EXPECT_EQ(e.gen_code, 0);
  EXPECT_EQ(e.severity, 2);
  EXPECT_TRUE(e.args.IsNil());
  EXPECT_FALSE(e.can_retry || e.can_default || e.can_substitute);
  EXPECT_EQ(e.tries, 0);
}

TEST(SetErrorHandler, HandsBackTheOneItReplaces) {
  int which = 0;
  xb::ErrorHandler first = [&](xb::Error&) {
    which = 1;
    return xb::Value::Number(0);
  };
  HandlerScope scope(first);
  xb::ErrorHandler previous = xb::SetErrorHandler([&](xb::Error&) {
    which = 2;
    return xb::Value::Number(0);
  });
  xb::Error e;
  // previous is the first handler and runs directly; CallErrorHandler always goes through the
  // handler installed now.
  previous(e);
  EXPECT_EQ(which, 1);
  xb::CallErrorHandler(e);
  EXPECT_EQ(which, 2);
}

// One row of the table: the flags set on the error, the handler's answer, whether Raise accepts
// it, and the resolution when it does.
struct AnswerCase {
  const char* name;
  bool can_retry, can_default, can_substitute;
  xb::Value answer;
  bool accepted;
  xb::Resolution resolution;
};

TEST(Raise, ActsOnTheAnswerByTheFlags) {
  // A logical true means retry only with can_retry, and false means default only with can_default.
  // With can_substitute set, a text or even true becomes a substitution. A number without
  // substitution, and a nil answer, are refused.
  const AnswerCase cases[] = {
      {"retry allowed", true, false, false, xb::Value::Logical(true), true, xb::Resolution::kRetry},
      {"retry refused", false, true, false, xb::Value::Logical(true), false, {}},
      {"default allowed", false, true, false, xb::Value::Logical(false), true,
       xb::Resolution::kDefault},
      {"default refused", true, false, false, xb::Value::Logical(false), false, {}},
      {"number without substitution", true, true, false, xb::Value::Number(0), false, {}},
      {"substitute anything", false, false, true, xb::Value::Text("x"), true,
       xb::Resolution::kSubstitute},
      {"substitute over retry", true, false, true, xb::Value::Logical(true), true,
       xb::Resolution::kSubstitute},
      {"nil answer", true, true, false, xb::Value(), false, {}},
  };
  for (const auto& c : cases) {
    // Made anew for each case so that each refused answer's alert is counted alone and the end
    // hook is restored after it.
    QuitAndAlertCatcher catcher;
    HandlerScope scope([&](xb::Error&) { return c.answer; });
    xb::Error e = xb::Error::Generic(21, "DBFCDX", 1001);
    e.can_retry = c.can_retry;
    e.can_default = c.can_default;
    e.can_substitute = c.can_substitute;
    if (c.accepted) {
      xb::Answer a = xb::Raise(e);
      EXPECT_EQ(a.resolution, c.resolution) << c.name;
      // Only an accepted retry raises tries, to 1; every other resolution leaves it at 0.
      EXPECT_EQ(e.tries, c.resolution == xb::Resolution::kRetry ? 1 : 0) << c.name;
    } else {
      try {
        // With a refused answer Raise never returns: one alert with 9001 and "Error recovery
        // failure" is shown, then the end hook throws with exit code 1.
        xb::Raise(e);
        ADD_FAILURE() << c.name << ": an unacceptable answer was accepted";
      } catch (const QuitTrap& q) {
        EXPECT_EQ(q.exit_code, 1) << c.name;
        ASSERT_EQ(catcher.alerts.size(), 1u) << c.name;
        EXPECT_NE(catcher.alerts[0].find("9001"), std::string::npos);
        EXPECT_NE(catcher.alerts[0].find("Error recovery failure"), std::string::npos);
      }
    }
  }
}

TEST(Raise, RetriesAreCountedWhileTheAnswerIsTrue) {
  int calls = 0;
  HandlerScope scope([&](xb::Error& e) {
    ++calls;
    EXPECT_EQ(e.tries, calls - 1);
    // The handler sees tries before it grows: calls 1 to 4 see 0 to 3, so it answers true three
    // times and then false, which is a default because can_default is set.
    return xb::Value::Logical(e.tries < 3);
  });
  xb::Error e = xb::Error::Generic(21, "DBFCDX", 1001);
  e.can_retry = e.can_default = true;
  int attempts = 0;
  for (;;) {
    ++attempts;  // the operation, failing every time
    if (xb::Raise(e).resolution != xb::Resolution::kRetry) break;
  }
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(e.tries, 3);
}

// The one loop of a raiser with retry and default: it raises after each failed attempt,
// through the raiser given, stops trying at the first default, and answers true once an
// attempt succeeds.
TEST(RetryUntilDone, RaisesAfterEachFailureUntilSuccessOrDefault) {
  // Trace of "default after retries": raises 0 and 1 get true (retry) and raise 2 gets false
  // (default), giving 3 attempts, 3 raises and tries 2.
  struct Case {
    const char* name;
    int succeeds_on;  // the attempt that succeeds, 0 for none
    int retries;      // the handler answers retry this often, then default
    bool done;
    int attempts, raises;
  };
  const Case cases[] = {
      {"first attempt", 1, 5, true, 1, 0},
      {"after two retries", 3, 5, true, 3, 2},
      {"default at once", 0, 0, false, 1, 1},
      {"default after retries", 0, 2, false, 3, 3},
  };
  for (const Case& c : cases) {
    int raises = 0, through_raiser = 0;
    // raises is compared before it grows, so the first c.retries raises answer true.
    HandlerScope scope([&](xb::Error&) { return xb::Value::Logical(raises++ < c.retries); });
    xb::Error e = xb::Error::Generic(21, "DBFCDX", 1001);
    e.can_retry = e.can_default = true;
    int attempts = 0;
    const bool done = xb::RetryUntilDone(
        e,
        [&] {
          // Each attempt writes its failure into e, so the raiser sees the latest attempt's
          // details.
          e.os_code = ++attempts;  // the failure's details go into e before it is raised
          return attempts == c.succeeds_on;
        },
        [&](xb::Error& raised) {
          ++through_raiser;
          EXPECT_EQ(raised.os_code, attempts) << c.name;
          return xb::Raise(raised);
        });
    EXPECT_EQ(done, c.done) << c.name;
    EXPECT_EQ(attempts, c.attempts) << c.name;
    EXPECT_EQ(raises, c.raises) << c.name;
    EXPECT_EQ(through_raiser, c.raises) << c.name;
    // When done, every raise was an accepted retry, so tries equals raises; otherwise the last
    // raise was a default, leaving tries at c.retries.
    EXPECT_EQ(e.tries, c.done ? c.raises : c.retries) << c.name;
  }
}

TEST(Divide, ZeroDivisorGoesThroughTheHandlerAndTakesItsAnswer) {
  xb::Error seen;
  HandlerScope scope([&](xb::Error& e) {
    seen = e;
    return xb::Value::Number(0);
  });
  // The handler's answer, 0, becomes the result of 7 / 0.
  EXPECT_EQ(xb::Divide(xb::Value::Number(7), xb::Value::Number(0)).number(), 0);
  EXPECT_EQ(seen.gen_code, 5);
  // Divide raises with sub code 1340 and Modulus with 1341, only can_substitute set and both
  // operands in args.
  EXPECT_EQ(seen.sub_code.number(), 1340);
  EXPECT_EQ(seen.sub_system.text(), "BASE");
  EXPECT_EQ(seen.operation, "/");
  EXPECT_EQ(seen.description.text(), "Zero divisor");
  EXPECT_TRUE(seen.can_substitute);
  EXPECT_FALSE(seen.can_retry || seen.can_default);
  ASSERT_EQ(seen.args.array().size(), 2u);
  EXPECT_EQ(seen.args.array()[0].number(), 7);
  EXPECT_EQ(xb::Modulus(xb::Value::Number(7), xb::Value::Number(0)).number(), 0);
  EXPECT_EQ(seen.sub_code.number(), 1341);
  EXPECT_EQ(seen.operation, "%");
  // A nonzero divisor calls no handler, and the result keeps its fraction: 7 / 2 gives 3.5.
  EXPECT_EQ(xb::Divide(xb::Value::Number(7), xb::Value::Number(2)).number(), 3.5);
}

TEST(MinimalHandler, ShowsTheErrorAndEndsWithExitCodeOne) {
  QuitAndAlertCatcher catcher;
  xb::Error e = xb::Error::Generic(21, "DBFCDX", 1001);
  e.file_name = "PRODUCT.DBF";
  try {
    xb::MinimalErrorHandler(e);
    ADD_FAILURE() << "returned";
  } catch (const QuitTrap& q) {
    EXPECT_EQ(q.exit_code, 1);
  }
  ASSERT_EQ(catcher.alerts.size(), 1u);
  // The alert's title is "Error" and its text is "subsystem/subcode  description: file name".
  EXPECT_EQ(catcher.alerts[0], "Error|DBFCDX/1001  Open error: PRODUCT.DBF");
}

TEST(Quit, RunsExitProceduresLastFirstOnce) {
  QuitAndAlertCatcher catcher;
  std::string order;
  // Exit procedures run in reverse order of adding, so b comes before a.
  xb::AddExitProcedure([&] { order += "a"; });
  xb::AddExitProcedure([&] { order += "b"; });
  // The exit code set beforehand is the one given to the end hook.
  xb::SetExitCode(3);
  try {
    xb::Quit();
  } catch (const QuitTrap& q) {
    EXPECT_EQ(q.exit_code, 3);
  }
  EXPECT_EQ(order, "ba");
  try {
    xb::Quit();
  } catch (const QuitTrap&) {
  }
  // A second Quit runs none of the procedures again.
  EXPECT_EQ(order, "ba");
}

void Deep(int n, std::string& trail) {
  XB_PROC("DEEP");
  trail += std::to_string(n);
  // At n == 3 the break leaves all three nested Deep calls, so "never" is never appended and trail
  // stays "123".
  if (n == 3) xb::DoBreak();
  if (n < 10) Deep(n + 1, trail);
  trail += "never";
}

TEST(Sequence, DoBreakLeavesANestedCallAndItsFrames) {
  std::string trail;
  int depth = xb::CallChain::Depth();
  bool completed = xb::BeginSequence([&] { Deep(1, trail); });
  EXPECT_FALSE(completed);
  EXPECT_EQ(trail, "123");
  // The frames Deep pushed with XB_PROC are popped by the break as well.
  EXPECT_EQ(xb::CallChain::Depth(), depth);
  EXPECT_TRUE(xb::BeginSequence([&] { trail += "!"; }));
  EXPECT_EQ(trail, "123!");
  // Once BeginSequence has returned, no sequence is active.
  EXPECT_FALSE(xb::InSequence());
}

TEST(Sequence, BreakEndsTheInnermostSequenceOnly) {
  std::string trail;
  bool outer = xb::BeginSequence([&] {
    // The break ends only the inner sequence, which returns false; the outer one goes on and
    // completes.
    bool inner = xb::BeginSequence([&] { xb::DoBreak(); });
    trail += inner ? "inner completed" : "inner broken";
  });
  EXPECT_TRUE(outer);
  EXPECT_EQ(trail, "inner broken");
}

TEST(Sequence, ErrorHandlerThatBreaksAbandonsTheFailedOperation) {
  // This handler never returns: its DoBreak leaves Divide and the rest of the sequence body.
  HandlerScope scope([](xb::Error&) -> xb::Value { xb::DoBreak(); });
  bool reached = false;
  bool completed = xb::BeginSequence([&] {
    xb::Divide(xb::Value::Number(1), xb::Value::Number(0));
    reached = true;
  });
  EXPECT_FALSE(completed);
  EXPECT_FALSE(reached);
}

}  // namespace
