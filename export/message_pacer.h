// MessagePacer: lets a costly step (processing window messages) through at most once
// per interval of a clock. The clock is given, so tests can drive it.
//   - Due() is true on its first call and then once the interval has passed since the
//     last pass it let through or was told of (Passed()); a true answer counts as a pass.
//   - A clock that goes backwards counts as due, so a pass is never held back for long.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace exporter {

class MessagePacer {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds

  explicit MessagePacer(Clock clock, uint64_t interval_ms = 20)
      : clock_(std::move(clock)), interval_ms_(interval_ms) {}

  bool Due() {
    const uint64_t now = clock_();
    if (started_ && now >= last_ && now - last_ < interval_ms_) return false;
    last_ = now;
    started_ = true;
    return true;
  }
  void Passed() {
    last_ = clock_();
    started_ = true;
  }

 private:
  Clock clock_;
  uint64_t interval_ms_;
  uint64_t last_ = 0;
  bool started_ = false;
};

}  // namespace exporter
