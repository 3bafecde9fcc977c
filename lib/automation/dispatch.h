// The late-bound call interface every automation object answers, whichever backend
// serves it (the built-in workbook engine, the COM backend, a test's stub). It is a
// small target of its own (xb_dispatch), below both the automation layer and the
// workbook engine: the engine implements it without knowing the automation layer, and
// the COM backend uses it without knowing the engine.
//   - member names are case-insensitive;
//   - kind kMethod, kGet or kPut, as the caller asks (the automation layer tries a
//     method, then a property read, then, given arguments, a put);
//   - arguments are run-time values: texts, numbers (whole numbers as 32-bit integers,
//     fractions as doubles), logicals, or objects that are themselves Dispatchable;
//     they come as a view of the caller's values, valid for the call only;
//   - the result is a value; an object comes back as a value of type O whose object is
//     a Dispatchable.
// A failure is reported with the COM status a server would give: kUnknownName for a
// member the object does not have, kMemberNotFound for a kind the member does not
// support, kException with the server's source, text and code (ExceptionInfo) for a
// failure inside a member (a save that cannot be written, a sheet past the file
// format's limits).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/value.h"

namespace automation {

enum class CallKind { kMethod, kGet, kPut };

// The arguments of one use, first to last: a view, so that a caller keeps them where
// it likes (an export's member uses keep theirs in place, see ArgList). Invoke takes it
// by reference: by value it is the call's seventh and eighth word, which go through
// memory, and the callee's reading it whole from the two stores stalled every use.
using Args = std::span<const xb::Value>;

// The COM status codes, as unsigned 32-bit values.
constexpr uint32_t kOk = 0;
constexpr uint32_t kMemberNotFound = 0x80020003;  // DISP_E_MEMBERNOTFOUND
constexpr uint32_t kUnknownName = 0x80020006;     // DISP_E_UNKNOWNNAME
constexpr uint32_t kException = 0x80020009;       // DISP_E_EXCEPTION
constexpr uint32_t kTypeMismatch = 0x80020005;    // DISP_E_TYPEMISMATCH
constexpr uint32_t kBadParamCount = 0x8002000E;   // DISP_E_BADPARAMCOUNT

// What a server tells of a failure inside a member (kException).
struct ExceptionInfo {
  std::string source;       // the server's name
  std::string description;  // the server's text
  uint32_t scode = 0;       // the server's own code; 0 for none
};

// The answer to a member use. Only failures carry an exception's details, so they sit
// behind one pointer: a success is a status, a value and a null pointer.
class CallResult {
 public:
  // Member by member: every member use returns one, and an aggregate's value
  // initialisation would first clear the whole structure.
  CallResult() {}
  explicit CallResult(xb::Value&& v) : value(std::move(v)) {}
  // The value make() gives, built in place (a value's move is a call of its own).
  template <class Make>
  CallResult(std::in_place_t, const Make& make) : value(make()) {}
  CallResult(const CallResult& o) : status(o.status), value(o.value) {
    if (o.info_) info_ = std::make_unique<ExceptionInfo>(*o.info_);
  }
  CallResult& operator=(const CallResult& o) {
    if (this != &o) *this = CallResult(o);
    return *this;
  }
  CallResult(CallResult&&) noexcept = default;
  CallResult& operator=(CallResult&&) noexcept = default;

  uint32_t status = kOk;
  xb::Value value;  // the result; nil for none
  bool ok() const { return status == kOk; }

  // The details of a failure (for kException, the server's); empty texts and code 0
  // when none were given.
  const std::string& source() const { return info_ ? info_->source : NoText(); }
  const std::string& description() const { return info_ ? info_->description : NoText(); }
  uint32_t scode() const { return info_ ? info_->scode : 0; }
  void SetInfo(ExceptionInfo info) { info_ = std::make_unique<ExceptionInfo>(std::move(info)); }

 private:
  static const std::string& NoText() {
    static const std::string* const empty = new std::string();  // never destroyed
    return *empty;
  }
  std::unique_ptr<ExceptionInfo> info_;
};

class Dispatchable : public xb::Object {
 public:
  Dispatchable() : xb::Object(true) { ++Living(); }
  Dispatchable(const Dispatchable& o) : xb::Object(o) { ++Living(); }
  ~Dispatchable() override { --Living(); }
  // How many automation objects exist now: a count for the checks that objects held
  // past their owners are freed once let go (used from one thread, as the objects are).
  static size_t Alive() { return Living(); }
  virtual CallResult Invoke(std::string_view member, CallKind kind, const Args& args) = 0;
  // The object's default value (what a call of the object itself gives); nil when none.
  virtual xb::Value DefaultValue() { return xb::Value(); }

 private:
  static size_t& Living() {
    static size_t living = 0;
    return living;
  }
};

// Results without an exception's details.
inline CallResult StatusResult(uint32_t status) {
  CallResult r;
  r.status = status;
  return r;
}
// Built in place: every member use of an export returns one (with no value to move
// when it gives none).
inline CallResult Ok() {
  return CallResult();
}
inline CallResult Ok(xb::Value&& value) {
  return CallResult(std::move(value));
}
// A failure inside a member, with the server's details.
inline CallResult ExceptionResult(ExceptionInfo info) {
  CallResult r = StatusResult(kException);
  r.SetInfo(std::move(info));
  return r;
}
inline CallResult ObjectResult(xb::Ref<Dispatchable> object) {
  return CallResult(std::in_place, [&object] { return xb::Value::FromObject(std::move(object)); });
}
inline CallResult UnknownName() {
  return StatusResult(kUnknownName);
}
inline CallResult MemberNotFound() {
  return StatusResult(kMemberNotFound);
}
inline CallResult BadParamCount() {
  return StatusResult(kBadParamCount);
}
inline CallResult TypeMismatch() {
  return StatusResult(kTypeMismatch);
}

}  // namespace automation
