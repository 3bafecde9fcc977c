// The outcome of a step inside a layer that can fail: ok, or a failure with a code (the
// sub-code its raiser gives the error) and a message saying what is wrong. A layer
// passes a Status upwards; what the program calls turns a failure into an Error and
// raises it. The result must be looked at.
#pragma once

#include <string>
#include <utility>

namespace xb {

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok
  // A failure; code must not be 0.
  static Status Failure(int code, std::string message) {
    Status s;
    s.code_ = code;
    s.message_ = std::move(message);
    return s;
  }

  bool ok() const { return code_ == 0; }
  int code() const { return code_; }                       // 0 when ok
  const std::string& message() const { return message_; }  // empty when ok

 private:
  int code_ = 0;
  std::string message_;
};

}  // namespace xb
