// Small helpers for the members of the engine's objects: name matching, results and
// argument conversion. The engine implements the automation layer's dispatch interface
// (automation/dispatch.h); its names are declared here for the engine's own code.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "automation/dispatch.h"

namespace wb {

using automation::Args;
using automation::BadParamCount;
using automation::CallKind;
using automation::CallResult;
using automation::Dispatchable;
using automation::kBadParamCount;
using automation::kException;
using automation::kMemberNotFound;
using automation::kOk;
using automation::kTypeMismatch;
using automation::kUnknownName;
using automation::MemberNotFound;
using automation::ObjectResult;
using automation::Ok;
using automation::TypeMismatch;
using automation::UnknownName;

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

// A failure inside a member: kException with the engine's name and its own code.
CallResult Failure(std::string description);

// A whole number argument (a number with no fraction), or a logical (true is -1).
inline bool ArgInt(Args args, size_t i, long* out) {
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
bool ArgText(Args args, size_t i, std::string* out);
// A logical, or a number (non-zero is true).
bool ArgBool(Args args, size_t i, bool* out);
inline bool HasArg(Args args, size_t i) {
  return i < args.size() && !args[i].IsNil();
}

}  // namespace wb
