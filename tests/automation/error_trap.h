// A test's error handler: captures every error raised and answers with a substitute (nil
// unless the test sets one). The handler before it comes back when it goes.
#pragma once

#include <vector>

#include "runtime/error.h"

namespace automation::testing {

struct ErrorTrap {
  std::vector<xb::Error> errors;
  xb::Value substitute;
  xb::ErrorHandler previous;
  ErrorTrap() {
    previous = xb::SetErrorHandler([this](xb::Error& e) {
      errors.push_back(e);
      return substitute;
    });
  }
  ~ErrorTrap() { xb::SetErrorHandler(previous); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
};

}  // namespace automation::testing
