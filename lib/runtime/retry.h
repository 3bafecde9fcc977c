// The raiser's side of the protocol for a failure that allows retry and default (see
// error.h): one loop instead of one per raiser.
//
//   RetryUntilDone(e, attempt[, raise]): runs attempt() until it answers true, and then
//   answers true; each time it answers false (having put the failure's details, such as
//   os_code or the description, into e), raises e through raise (xb::Raise unless
//   given, e.g. to raise as a library function of the call chain), and answers false as
//   soon as the handler gives anything but retry (the raiser then takes its default
//   outcome). e must allow retry by the time it is raised.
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

}  // namespace xb
