// Values of the xBase-style run time. Every value has a one-letter type:
//   C text, M memo text, N number, D date, L logical, A array, O object,
//   B closure (code block), H associative array, P raw pointer, U no value (nil).
// Values are cheap to copy: arrays, objects, blocks and hashes are shared handles.
// Not thread-safe; the program runs on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/ref.h"

namespace xb {

class Value;

// A calendar date kept as a Julian day number; 0 is the empty date.
struct Date {
  int32_t julian = 0;

  static Date FromYmd(int year, int month, int day);  // empty when not a valid date
  bool empty() const { return julian == 0; }
  int year() const;
  int month() const;
  int day() const;
  friend bool operator==(Date a, Date b) { return a.julian == b.julian; }
};

// Base of every object the run time can hold; the class name is what reports show.
// Objects are held through Ref handles (ref.h), which count their uses here.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string ClassName() const = 0;
  // True for objects that answer late-bound member calls. The automation layer asks it
  // of every object a call hands back: a flag, where a dynamic_cast would walk the class
  // graph of objects with several bases, and a virtual call would be one more jump.
  bool Dispatches() const { return dispatches_; }

  // The count of handles (see Ref). A part of another object counts on its owner, so a
  // handle of the part keeps the whole alive; the owner is deleted with its last use.
  void AddRef() const { ++counted_->uses_; }
  void Release() const {
    if (--counted_->uses_ == 0) counted_->Delete();
  }
  size_t UseCount() const { return counted_->uses_; }

 protected:
  Object() = default;
  explicit Object(bool dispatches) : dispatches_(dispatches) {}
  // A copy is a new object: no handles yet, and a part only of the owner it is given.
  Object(const Object& o) : dispatches_(o.dispatches_) {}
  Object& operator=(const Object&) { return *this; }
  // For an object that lives inside `owner` (a member of it): its handles are the owner's.
  void CountOn(Object* owner) { counted_ = owner; }

 private:
  // Out of line, so that the many inlined releases stay a decrement and a test.
  void Delete() const;

  Object* counted_ = this;  // whose count the handles keep: this object's or its owner's
  size_t uses_ = 0;
  bool dispatches_ = false;
};

// A closure: the name of the procedure that created it, and its body.
struct Block {
  std::string creator;
  std::function<Value(std::vector<Value>&)> body;
};

using Hash = std::vector<std::pair<Value, Value>>;

class Value {
 public:
  enum class Type {
    kNil,
    kText,
    kMemo,
    kNumber,
    kDate,
    kLogical,
    kArray,
    kObject,
    kBlock,
    kHash,
    kPointer
  };

  Value() = default;
  // Copies count another use of an object; the rest is the payload's own copy.
  Value(const Value& o) : type_(o.type_), decimals_(o.decimals_), payload_(o.payload_) {
    if (Object* const* p = std::get_if<Object*>(&payload_)) (*p)->AddRef();
  }
  Value(Value&& o) noexcept
      : type_(o.type_), decimals_(o.decimals_), payload_(std::move(o.payload_)) {
    if (std::holds_alternative<Object*>(payload_)) o.Clear();  // the use moves along
  }
  Value& operator=(const Value& o) {
    if (this != &o) *this = Value(o);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this == &o) return *this;
    Object* const* held = std::get_if<Object*>(&payload_);
    Object* const old = held ? *held : nullptr;
    type_ = o.type_;
    decimals_ = o.decimals_;
    payload_ = std::move(o.payload_);
    if (std::holds_alternative<Object*>(payload_)) o.Clear();
    if (old) old->Release();  // last: it may own the value moved in
    return *this;
  }
  ~Value() {
    if (Object* const* p = std::get_if<Object*>(&payload_)) (*p)->Release();
  }

  // The makers of texts, numbers, logicals and objects are inline and build the payload
  // in place: an export makes several values for every cell it fills.
  static Value Text(std::string s) { return Value(Type::kText, 0, std::move(s)); }
  static Value Memo(std::string s) { return Value(Type::kMemo, 0, std::move(s)); }
  // A number with the decimal places it carries (fields have their declared decimals).
  static Value Number(double n, int decimals) {
    return Value(Type::kNumber, decimals < 0 ? 0 : decimals, n);
  }
  // A number whose decimals follow from the value: none for whole numbers, else the
  // fewest (up to 9) that give it back.
  static Value Number(double n);
  static Value Logical(bool b) { return Value(Type::kLogical, 0, b); }
  static Value FromDate(Date d);
  static Value FromArray(std::vector<Value> items);
  static Value FromObject(Ref<Object> o) {
    if (!o) return Value(Type::kObject, 0, std::monostate());  // an object value of none
    return Value(Type::kObject, 0, o.release());
  }
  static Value FromBlock(Block b);
  static Value FromHash(Hash h);
  static Value Pointer(const void* p);

  Type type() const { return type_; }
  char TypeLetter() const;
  bool IsNil() const { return type_ == Type::kNil; }
  bool IsText() const { return type_ == Type::kText || type_ == Type::kMemo; }
  bool IsNumber() const { return type_ == Type::kNumber; }
  bool IsLogical() const { return type_ == Type::kLogical; }
  bool IsDate() const { return type_ == Type::kDate; }
  bool IsArray() const { return type_ == Type::kArray; }
  bool IsObject() const { return type_ == Type::kObject; }

  // Accessors return empty values when the type differs. Inline: a text cell's value is
  // asked for its text several times on its way into the cell.
  const std::string& text() const {
    const std::string* s = std::get_if<std::string>(&payload_);
    return s ? *s : NoText();
  }
  double number() const {
    const double* d = std::get_if<double>(&payload_);
    return d ? *d : 0.0;
  }
  int decimals() const { return decimals_; }
  bool logical() const {
    const bool* b = std::get_if<bool>(&payload_);
    return b ? *b : false;
  }
  Date date() const;
  const std::vector<Value>& array() const;
  std::vector<Value>& mutable_array();
  Ref<Object> object() const {
    Object* const* o = std::get_if<Object*>(&payload_);
    return o ? Ref<Object>(*o) : Ref<Object>();
  }
  // The object moved out, the value left nil (no count of another use); null when the
  // type differs.
  Ref<Object> TakeObject() {
    Object* const* o = std::get_if<Object*>(&payload_);
    if (!o) return nullptr;
    Ref<Object> taken = Ref<Object>::Adopt(*o);
    Clear();
    return taken;
  }
  const Block* block() const;
  const Hash* hash() const;
  const void* pointer() const;

 private:
  static const std::string& NoText();
  using Payload = std::variant<std::monostate, std::string, double, bool, Date,
                               std::shared_ptr<std::vector<Value>>, Object*, std::shared_ptr<Block>,
                               std::shared_ptr<Hash>, const void*>;
  template <class T>
  Value(Type type, int decimals, T&& payload)
      : type_(type),
        decimals_(decimals),
        payload_(std::in_place_type<std::decay_t<T>>, std::forward<T>(payload)) {}
  void Clear() {
    type_ = Type::kNil;
    decimals_ = 0;
    payload_.template emplace<std::monostate>();
  }
  Type type_ = Type::kNil;
  int decimals_ = 0;
  // An object is held as a counted use (see Ref), taken and given back by the special
  // members above: a plain pointer keeps the payload trivially copied and destroyed.
  Payload payload_;
};

// The general value-as-text rule: C/M the text, D in the current date format, L .T./.F.,
// N trimmed with the decimals it carries, B "{|| ... }", A "{ ... }", O "Object",
// anything else an empty text.
std::string ValueAsText(const Value& v);

// Empty: no characters or only blanks, tabs, CR and LF; the number 0; nil.
bool IsEmptyValue(const Value& v);

}  // namespace xb
