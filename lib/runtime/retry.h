// The raiser's side of the protocol for a failure that allows retry and default (see
// error.h): one loop instead of one per raiser.
//
//   RetryUntilDone(e, attempt): runs attempt() until it answers true, and then answers
//   true; each time it answers false (having put the failure's details, such as
//   os_code, into e), raises e, and answers false as soon as the handler gives anything
//   but retry (the raiser then takes its default outcome). e must allow retry.
#pragma once

#include "runtime/error.h"

namespace xb {

template <class Attempt>
[[nodiscard]] bool RetryUntilDone(Error& e, Attempt attempt) {
  for (;;) {
    if (attempt()) return true;
    if (Raise(e).resolution != Resolution::kRetry) return false;
  }
}

}  // namespace xb
