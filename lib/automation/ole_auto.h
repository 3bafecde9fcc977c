// OleAuto: a late-bound automation object (the run time's TOleAuto).
//
//   OleAuto excel = OleAuto::New("Excel.Application");
//   excel.Obj("Workbooks").Invoke("Add");
//   excel.Set("DisplayAlerts", false);
//   excel.Obj("ActiveSheet").Obj("Cells", 4, 1).Set("Value", "ABC");
//
// Member rules:
//   - Set(member, value) is a put of the member with that one value.
//   - Invoke/Obj(member, args...) is tried as a method call, then as a property read,
//     then, given arguments, as a put; the next kind is tried only while the server
//     answers that the member does not support the kind tried.
//   - Names are case-insensitive for the servers; they go as spelled.
//   - Arguments: texts as Windows (ANSI) text, whole numbers within 32 bits as 32-bit
//     integers, other numbers as doubles, logicals as booleans, objects as themselves.
//   - An object result is a new handle, released when the last OleAuto holding it goes.
// Failures go through xb::Raise with generic code 1001 and substitution allowed only:
//   - creation: subcode -1, subsystem "TOleAuto", description the status's symbolic
//     name ("Unknown error" when it has none); the substitute may be an object;
//   - a member use, once retried on the object's default value when that is an object:
//     subcode the low 16 bits of the failure code (the server's own code for an
//     exception that carries one), subsystem the object's name ("Excel.Application",
//     "Excel.Application:Workbooks" for an object got by a member use), description
//     the server's exception text or the status's symbolic name, operation the member
//     in capitals ("_" in front for a put), the arguments as Args.
//   The substitute is the result of the use.
// Not thread-safe: one thread drives its objects.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "automation/dispatch.h"
#include "automation/object_name.h"
#include "runtime/value.h"

namespace automation {

class OleAuto;

xb::Value ToArg(int n);
xb::Value ToArg(long n);
xb::Value ToArg(double n);
xb::Value ToArg(bool b);
xb::Value ToArg(const char* s);
xb::Value ToArg(const std::string& s);
xb::Value ToArg(const xb::Value& v);
xb::Value ToArg(const OleAuto& o);

// The arguments of one member use, normalised (see NormalizeArg) as they are added.
// Every value and format of an export is a member use, so the first kInline values live
// in the list itself, built in place; a longer list moves them all to the heap. A list
// shares nothing with others: uses may nest, and exit procedures may make them.
class ArgList {
 public:
  static constexpr size_t kInline = 4;

  ArgList() {}  // the slots stay unbuilt until values are added
  // Inline: every member use makes and drops one.
  ~ArgList() {
    if (size_ <= kInline) {
      for (size_t i = 0; i < size_; ++i) slots_[i].~Value();
    } else {
      delete spilled_;
    }
  }
  ArgList(const ArgList&) = delete;
  ArgList& operator=(const ArgList&) = delete;

  void Add(const xb::Value& v);
  void Add(xb::Value&& v);
  // The typed arguments of Set, Invoke and Obj: whole numbers, logicals and texts are
  // normal as they are; anything else goes through ToArg and Add.
  void AddArg(int n) {
    Emplace([n] { return xb::Value::Number(n, 0); });
  }
  void AddArg(bool b) {
    Emplace([b] { return xb::Value::Logical(b); });
  }
  void AddArg(const char* s) {
    Emplace([s] { return xb::Value::Text(s); });
  }
  void AddArg(const std::string& s) {
    Emplace([&s] { return xb::Value::Text(s); });
  }
  template <class T>
  void AddArg(const T& value) {
    Add(ToArg(value));
  }
  Args values() const { return size_ <= kInline ? Args(slots_, size_) : Args(*spilled_); }

 private:
  // Builds make()'s value straight in the next slot (no temporary moved in and
  // destroyed); past the slots, on the heap.
  template <class Make>
  void Emplace(const Make& make) {
    if (size_ < kInline) {
      new (&slots_[size_]) xb::Value(make());
      ++size_;
    } else {
      Spill(make());
    }
  }
  void Spill(xb::Value&& v);
  xb::Value& Last() { return size_ <= kInline ? slots_[size_ - 1] : spilled_->back(); }

  // While size_ <= kInline the values are slots_[0, size_); after that all of them are
  // in *spilled_ and no slot holds one.
  union {
    xb::Value slots_[kInline];
  };
  size_t size_ = 0;
  std::vector<xb::Value>* spilled_ = nullptr;
};

class OleAuto {
 public:
  OleAuto() = default;  // no object: every use raises
  OleAuto(xb::Ref<Dispatchable> server, std::string name);

  // Creates the server of prog_id (see server.h), raising on failure.
  static OleAuto New(const std::string& prog_id);

  void SetValue(std::string_view member, xb::Value value);
  xb::Value InvokeArgs(std::string_view member, const std::vector<xb::Value>& args);
  OleAuto ObjArgs(std::string_view member, const std::vector<xb::Value>& args);

  template <class T>
  void Set(std::string_view member, const T& value) {
    ArgList list;
    list.AddArg(value);
    Put(member, list);
  }
  template <class... A>
  xb::Value Invoke(std::string_view member, const A&... args) {
    ArgList list;
    (list.AddArg(args), ...);
    return Use(member, list);
  }
  template <class... A>
  OleAuto Obj(std::string_view member, const A&... args) {
    ArgList list;
    (list.AddArg(args), ...);
    return Child(member, list);
  }

  const std::string& name() const;
  bool valid() const { return server_ != nullptr; }
  const xb::Ref<Dispatchable>& server() const { return server_; }

 private:
  void Put(std::string_view member, const ArgList& args);
  xb::Value Use(std::string_view member, const ArgList& args);
  // After a failed use: the use again on the object's default value, else the raise;
  // gives the result, or the substitute.
  xb::Value Failed(std::string_view member, Args args, const CallResult& r);
  OleAuto Child(std::string_view member, const ArgList& args);

  xb::Ref<Dispatchable> server_;
  // Shared: an export makes a child object for nearly every call, and its name (the
  // parent's name, ":" and the member) is one of a few, so it is made once and reused.
  ObjectName name_;
};

// The argument as the servers receive it (numbers normalised as the rules say).
xb::Value NormalizeArg(const xb::Value& v);

}  // namespace automation
