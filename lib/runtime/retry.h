// The raiser's side of the protocol (see error.h): one loop instead of one per raiser
// for a failure that allows retry and default, and one reading of the answer for a
// failure whose handler may give the result instead.
//
//   RetryUntilDone(e, attempt[, raise]): runs attempt() until it answers true, and then
//   answers true; each time it answers false (having put the failure's details, such as
//   os_code or the description, into e), raises e through raise (xb::Raise unless
//   given, e.g. to raise as a library function of the call chain), and answers false as
//   soon as the handler gives anything but retry (the raiser then takes its default
//   outcome). e must allow retry by the time it is raised.
//
//   SubstituteOrNil(e): raises e once (it must allow substitution) and answers the value
//   the handler gave as the failed operation's result, or nil for any other answer.
#pragma once

#include "runtime/error.h"

namespace xb {

template <class Attempt, class Raiser = Answer (*)(Error&)>
[[nodiscard]] bool RetryUntilDone(Error& e, Attempt attempt, Raiser raise = &Raise) {
  for (;;) {
    if (attempt()) return true;
    if (raise(e).resolution != Resolution::kRetry) return false;
  }
}

[[nodiscard]] inline Value SubstituteOrNil(Error& e) {
  Answer answer = Raise(e);
  return answer.resolution == Resolution::kSubstitute ? std::move(answer.value) : Value();
}

}  // namespace xb
