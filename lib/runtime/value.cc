/*
 * Out-of-line parts of Value: makers that box arrays, blocks and hashes in shared pointers,
 * accessors that return an empty value when the payload differs, the type letter, and the text and
 * emptiness rules that reports use. The defaults for a missing text or array are shared static
 * empties, so accessors can return references.
 */
#include "runtime/value.h"

#include <algorithm>
#include <cmath>

#include "runtime/date_text.h"
#include "runtime/number_text.h"

namespace xb {

namespace {
const std::string kNoText;
const std::vector<Value> kNoArray;
}  // namespace

// Release calls this on the counting object, the owner for a part, and the virtual destructor
// destroys its full type.
void Object::Delete() const {
  delete this;
}

// Scales by 10 until the value lies within a relative 1e-9 of an integer: 2.5 gives 1 decimal,
// 0.125 gives 3, 0.1*3 gives 1 despite its rounding noise, and 1/3 stops at 9. Non-finite values
// keep 0 decimals.
Value Value::Number(double n) {
  int decimals = 0;
  if (std::isfinite(n)) {
    double scaled = n;
    while (decimals < 9 &&
           std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, std::fabs(scaled))) {
      scaled *= 10;
      ++decimals;
    }
  }
  return Number(n, decimals);
}

Value Value::FromDate(Date d) {
  Value v;
  v.type_ = Type::kDate;
  v.payload_ = d;
  return v;
}

Value Value::FromArray(std::vector<Value> items) {
  Value v;
  v.type_ = Type::kArray;
  v.payload_ = std::make_shared<std::vector<Value>>(std::move(items));
  return v;
}

Value Value::FromBlock(Block b) {
  Value v;
  v.type_ = Type::kBlock;
  v.payload_ = std::make_shared<Block>(std::move(b));
  return v;
}

Value Value::FromHash(Hash h) {
  Value v;
  v.type_ = Type::kHash;
  v.payload_ = std::make_shared<Hash>(std::move(h));
  return v;
}

Value Value::Pointer(const void* p) {
  Value v;
  v.type_ = Type::kPointer;
  v.payload_ = p;
  return v;
}

// Nil and any type not listed give 'U'.
char Value::TypeLetter() const {
  switch (type_) {
    case Type::kText:
      return 'C';
    case Type::kMemo:
      return 'M';
    case Type::kNumber:
      return 'N';
    case Type::kDate:
      return 'D';
    case Type::kLogical:
      return 'L';
    case Type::kArray:
      return 'A';
    case Type::kObject:
      return 'O';
    case Type::kBlock:
      return 'B';
    case Type::kHash:
      return 'H';
    case Type::kPointer:
      return 'P';
    case Type::kNil:
      break;
  }
  return 'U';
}

const std::string& Value::NoText() {
  return kNoText;
}

Date Value::date() const {
  const auto* d = std::get_if<Date>(&payload_);
  // A non-date gives the empty date, julian 0.
  return d ? *d : Date{};
}

const std::vector<Value>& Value::array() const {
  const auto* a = std::get_if<std::shared_ptr<std::vector<Value>>>(&payload_);
  return a ? **a : kNoArray;
}

std::vector<Value>& Value::mutable_array() {
  // A non-array value is replaced by a new empty array, and its old contents are dropped. The
  // vector is shared, so changes show through every copy of this value.
  if (type_ != Type::kArray) *this = FromArray({});
  return *std::get<std::shared_ptr<std::vector<Value>>>(payload_);
}

const Block* Value::block() const {
  const auto* b = std::get_if<std::shared_ptr<Block>>(&payload_);
  // Null for any other type, as with hash() and pointer().
  return b ? b->get() : nullptr;
}

const Hash* Value::hash() const {
  const auto* h = std::get_if<std::shared_ptr<Hash>>(&payload_);
  return h ? h->get() : nullptr;
}

const void* Value::pointer() const {
  const auto* p = std::get_if<const void*>(&payload_);
  return p ? *p : nullptr;
}

// Numbers go through StrTrim with the decimals they carry, so 2.5 with 2 decimals reads "2.50";
// hashes, pointers and nil fall to the empty text.
std::string ValueAsText(const Value& v) {
  switch (v.type()) {
    case Value::Type::kText:
    case Value::Type::kMemo:
      return v.text();
    case Value::Type::kDate:
      return Dtoc(v.date());
    case Value::Type::kLogical:
      return v.logical() ? ".T." : ".F.";
    case Value::Type::kNumber:
      return StrTrim(v);
    case Value::Type::kBlock:
      return "{|| ... }";
    case Value::Type::kArray:
      return "{ ... }";
    case Value::Type::kObject:
      return "Object";
    default:
      return "";
  }
}

// Arrays are empty by size alone; objects, blocks, hashes and pointers are never empty.
bool IsEmptyValue(const Value& v) {
  switch (v.type()) {
    case Value::Type::kNil:
      return true;
    case Value::Type::kText:
    case Value::Type::kMemo:
      return v.text().find_first_not_of(" \t\r\n") == std::string::npos;
    case Value::Type::kNumber:
      return v.number() == 0;
    case Value::Type::kLogical:
      return !v.logical();
    case Value::Type::kDate:
      return v.date().empty();
    case Value::Type::kArray:
      return v.array().empty();
    default:
      return false;
  }
}

}  // namespace xb
