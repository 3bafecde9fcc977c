#include "automation/ole_auto.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "automation/server.h"
#include "automation/status_names.h"
#include "runtime/call_chain.h"
#include "runtime/class_registry.h"
#include "runtime/error.h"
#include "runtime/retry.h"
#include "runtime/same_bytes.h"

namespace automation {

namespace {

constexpr int kAutomationGenCode = 1001;

std::string Capitals(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Only "this member has no such kind" moves on to the next kind; any other answer is
// the member's own (repeating a call that failed inside the server would repeat its
// side effects).
bool TryNextKind(const CallResult& r) {
  return r.status == kMemberNotFound;
}

// One return of one named result, so that the result is built in the caller's place.
// Inlined into the member uses: nearly every one is answered by its first kind.
[[gnu::always_inline]] inline CallResult UseKinds(Dispatchable& server, std::string_view member,
                                                  Args args) {
  CallResult r = server.Invoke(member, CallKind::kMethod, args);
  if (TryNextKind(r)) {
    r = server.Invoke(member, CallKind::kGet, args);
    if (TryNextKind(r) && !args.empty()) r = server.Invoke(member, CallKind::kPut, args);
  }
  return r;
}

CallResult NoObject() {
  return ExceptionResult({"", "No object", 0});
}

xb::Ref<Dispatchable> AsServer(const xb::Value& v) {
  if (!v.IsObject() || !v.object() || !v.object()->Dispatches()) return nullptr;
  return xb::StaticCast<Dispatchable>(v.object());
}

// The same, taking the value's reference instead of counting another.
xb::Ref<Dispatchable> TakeServer(xb::Value&& v) {
  xb::Ref<xb::Object> o = v.TakeObject();
  if (!o || !o->Dispatches()) return nullptr;
  return xb::StaticCast<Dispatchable>(std::move(o));
}

// Whole numbers within 32 bits go as integers (no decimals); a fraction, or a whole
// number beyond 32 bits, as a double that keeps its digits.
void NormalizeNumber(xb::Value& v) {
  if (!v.IsNumber()) return;
  const double n = v.number();
  const bool whole = std::isfinite(n) && std::floor(n) == n &&
                     n >= std::numeric_limits<int32_t>::min() &&
                     n <= std::numeric_limits<int32_t>::max();
  const int decimals = whole ? 0 : (v.decimals() > 0 ? v.decimals() : 1);
  if (v.decimals() != decimals) v = xb::Value::Number(n, decimals);
}

// Hands the failure to the error handler; its substitute is the result.
xb::Value RaiseFailure(const std::string& object_name, std::string operation, const CallResult& r,
                       Args args) {
  xb::Error e = xb::Error::Generic(kAutomationGenCode, object_name, 0);
  const bool has_own_code = r.status == kException && r.scode() != 0;
  const uint32_t code = has_own_code ? r.scode() : r.status;
  e.sub_code = xb::Value::Number(static_cast<double>(code & 0xFFFFu), 0);
  std::string text = r.status == kException ? r.description() : std::string();
  if (text.empty()) text = StatusName(r.status);
  if (text.empty()) text = xb::GenericDescription(0);
  e.description = xb::Value::Text(text);
  e.operation = std::move(operation);
  e.args = xb::Value::FromArray(std::vector<xb::Value>(args.begin(), args.end()));
  e.can_substitute = true;
  // The failed call is a library function of the automation layer: a level of its own.
  XB_LIBRARY_FUNCTION("TOLEAUTO:" + e.operation, "OLEAUTO");
  return xb::SubstituteOrNil(e);
}

// The name of a child object: parent ":" member. The last few are kept, each with the
// parent's name it was made from (held, so that its address cannot come back with
// another text), so the child objects of a long run share a handful of names.
ObjectName ChildName(const ObjectName& parent, std::string_view member) {
  struct Entry {
    ObjectName parent;
    std::string member;
    ObjectName name;
  };
  constexpr size_t kEntries = 32;
  static auto* entries = new Entry[kEntries];  // never destroyed: exit procedures may use it
  // Member names are short words: their length and two letters spread them well enough.
  const size_t letters = member.empty() ? 0 : size_t(member.front()) * 7 + size_t(member.back());
  const size_t slot =
      (reinterpret_cast<uintptr_t>(parent.identity()) / 16 + member.size() * 31 + letters) %
      kEntries;
  Entry& e = entries[slot];
  if (!e.name.empty_handle() && e.parent.identity() == parent.identity() &&
      xb::SameBytes(e.member, member))
    return e.name;
  std::string name = parent.text();
  name.append(1, ':').append(member);
  e.parent = parent;
  e.member.assign(member);
  e.name = ObjectName(std::move(name));
  return e.name;
}

}  // namespace

xb::Value ToArg(int n) {
  return xb::Value::Number(n, 0);
}
xb::Value ToArg(long n) {
  return xb::Value::Number(static_cast<double>(n), 0);
}
xb::Value ToArg(double n) {
  return xb::Value::Number(n);
}
xb::Value ToArg(bool b) {
  return xb::Value::Logical(b);
}
xb::Value ToArg(const char* s) {
  return xb::Value::Text(s);
}
xb::Value ToArg(const std::string& s) {
  return xb::Value::Text(s);
}
xb::Value ToArg(const xb::Value& v) {
  return v;
}
xb::Value ToArg(const OleAuto& o) {
  return o.valid() ? xb::Value::FromObject(o.server()) : xb::Value();
}

xb::Value NormalizeArg(const xb::Value& v) {
  xb::Value n = v;
  NormalizeNumber(n);
  return n;
}

void ArgList::Add(const xb::Value& v) {
  Emplace([&v] { return v; });
  NormalizeNumber(Last());
}

void ArgList::Add(xb::Value&& v) {
  Emplace([&v] { return std::move(v); });
  NormalizeNumber(Last());
}

void ArgList::Spill(xb::Value&& v) {
  if (size_ == kInline) {
    // Room for the value added now, so that nothing below can throw with the values
    // half moved.
    auto heap = std::make_unique<std::vector<xb::Value>>();
    heap->reserve(2 * kInline);
    for (xb::Value& slot : slots_) {
      heap->push_back(std::move(slot));
      slot.~Value();
    }
    spilled_ = heap.release();
  }
  spilled_->push_back(std::move(v));
  ++size_;
}

OleAuto::OleAuto(xb::Ref<Dispatchable> server, std::string name)
    : server_(std::move(server)), name_(std::move(name)) {
  XB_CLASS_CREATED("TOLEAUTO");
}

const std::string& OleAuto::name() const {
  return name_.text();
}

OleAuto OleAuto::New(const std::string& prog_id) {
  Created c = CreateServer(prog_id);
  if (c.server) return OleAuto(c.server, prog_id);
  xb::Error e = xb::Error::Generic(kAutomationGenCode, "TOleAuto", -1);
  std::string text = StatusName(c.status);
  e.description = xb::Value::Text(text.empty() ? xb::GenericDescription(0) : text);
  e.args = xb::Value::FromArray({xb::Value::Text(prog_id)});
  e.can_substitute = true;
  return OleAuto(AsServer(xb::SubstituteOrNil(e)), prog_id);
}

void OleAuto::SetValue(std::string_view member, xb::Value value) {
  ArgList args;
  args.Add(std::move(value));
  Put(member, args);
}

void OleAuto::Put(std::string_view member, const ArgList& list) {
  const Args args = list.values();
  const CallResult r = server_ ? server_->Invoke(member, CallKind::kPut, args) : NoObject();
  if (r.ok()) return;
  if (server_) {
    xb::Ref<Dispatchable> inner = AsServer(server_->DefaultValue());
    if (inner && inner->Invoke(member, CallKind::kPut, args).ok()) return;
  }
  RaiseFailure(name().empty() ? "TOleAuto" : name(), "_" + Capitals(member), r, args);
}

xb::Value OleAuto::InvokeArgs(std::string_view member, const std::vector<xb::Value>& raw) {
  ArgList args;
  for (const xb::Value& a : raw) args.Add(a);
  return Use(member, args);
}

xb::Value OleAuto::Use(std::string_view member, const ArgList& list) {
  const Args args = list.values();
  CallResult r = server_ ? UseKinds(*server_, member, args) : NoObject();
  if (r.ok()) return std::move(r.value);
  return Failed(member, args, r);
}

xb::Value OleAuto::Failed(std::string_view member, Args args, const CallResult& r) {
  if (server_) {
    if (xb::Ref<Dispatchable> inner = AsServer(server_->DefaultValue())) {
      CallResult again = UseKinds(*inner, member, args);
      if (again.ok()) return std::move(again.value);
    }
  }
  return RaiseFailure(name().empty() ? "TOleAuto" : name(), Capitals(member), r, args);
}

OleAuto OleAuto::ObjArgs(std::string_view member, const std::vector<xb::Value>& raw) {
  ArgList args;
  for (const xb::Value& a : raw) args.Add(a);
  return Child(member, args);
}

OleAuto OleAuto::Child(std::string_view member, const ArgList& list) {
  // Use(), with the object taken straight out of the server's answer.
  const Args args = list.values();
  CallResult r = server_ ? UseKinds(*server_, member, args) : NoObject();
  OleAuto child;
  child.server_ = r.ok() ? TakeServer(std::move(r.value)) : TakeServer(Failed(member, args, r));
  child.name_ = ChildName(name_, member);
  return child;
}

}  // namespace automation
