// Small helpers for the members of the engine's objects: name matching, results and
// argument conversion.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/dispatch.h"

namespace wb {

// The name of the server as its exceptions give it.
inline constexpr const char* kServerName = "xlsamples workbook engine";

// Case-insensitive comparison with a lower-case member name. Inline: every member use
// runs through a chain of these.
inline bool NameIs(std::string_view member, std::string_view lower_name) {
  if (member.size() != lower_name.size()) return false;
  for (size_t i = 0; i < member.size(); ++i) {
    char c = member[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower_name[i]) return false;
  }
  return true;
}

inline bool IsRead(CallKind kind) {
  return kind != CallKind::kPut;
}

CallResult Ok(xb::Value value = xb::Value());
CallResult ObjectResult(std::shared_ptr<Dispatchable> object);
CallResult UnknownName();
CallResult MemberNotFound();
CallResult BadParamCount();
CallResult TypeMismatch();
CallResult Failure(std::string description);

// A whole number argument (a number with no fraction), or a logical (true is -1).
inline bool ArgInt(const std::vector<xb::Value>& args, size_t i, long* out) {
  if (i >= args.size()) return false;
  const xb::Value& v = args[i];
  if (v.IsNumber()) {
    const double d = v.number();
    // Also false for infinities and NaN.
    if (!(std::fabs(d) <= 2147483647.0) || d != double(long(d))) return false;
    *out = long(d);
    return true;
  }
  if (v.IsLogical()) {
    *out = v.logical() ? -1 : 0;
    return true;
  }
  return false;
}
bool ArgText(const std::vector<xb::Value>& args, size_t i, std::string* out);
// A logical, or a number (non-zero is true).
bool ArgBool(const std::vector<xb::Value>& args, size_t i, bool* out);
inline bool HasArg(const std::vector<xb::Value>& args, size_t i) {
  return i < args.size() && !args[i].IsNil();
}

}  // namespace wb
