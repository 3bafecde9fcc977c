// Key helpers for tag closures: STR of a numeric field, LOWER of a text, concatenation.
// Each builds a KeyRecipe, so tag builds can recognise it (key_fast.h).
#include <cstdint>

#include "runtime/number_text.h"
#include "tables/key_recipe.h"
#include "tables/workarea.h"

namespace tables {

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return text;
}

std::string StrInWidth(double value, int width, int decimals) {
  // Whole numbers without decimals are the common key; they skip the general formatter.
  // The range comes first: a double past 64 bits has no integer to convert to.
  if (decimals == 0 && width > 0 && width <= 20 && value > -1e15 && value < 1e15 &&
      value == double(int64_t(value))) {
    char digits[24];
    int64_t v = int64_t(value);
    bool negative = v < 0;
    uint64_t u = negative ? uint64_t(-v) : uint64_t(v);
    int n = 0;
    do {
      digits[n++] = char('0' + u % 10);
      u /= 10;
    } while (u);
    if (negative) digits[n++] = '-';
    if (n > width) return std::string(size_t(width), '*');
    std::string out(size_t(width - n), ' ');
    while (n) out += digits[--n];
    return out;
  }
  return xb::Str(value, width, decimals);
}

namespace {

// A key part naming a field the table does not have: FieldValue raises 14 "Variable does
// not exist", and the key has no result.
KeyResult MissingField(const std::string& field) {
  FieldValue(field);
  return std::nullopt;
}

// The stored text of a character field of the current record (blanks at end of
// table), read straight from the record: keys are computed once per record and tag.
bool RawText(int position, std::string& out) {
  std::string_view stored;
  if (!FieldChars(position, &stored)) return false;
  out.assign(stored);
  return true;
}

KeyResult StrKey(const std::string& field) {
  const int position = FieldPosition(field);
  if (!position) return MissingField(field);
  xb::Value v = FieldValue(position);
  if (!v.IsNumber()) return v;
  return xb::Value::Text(StrInWidth(v.number(), FieldWidth(position), FieldDecimals(position)));
}

KeyResult LowerKey(const std::string& field) {
  const int position = FieldPosition(field);
  if (!position) return MissingField(field);
  std::string text;
  if (RawText(position, text)) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return xb::Value::Text(std::move(text));
  }
  xb::Value v = FieldValue(position);
  return v.IsText() ? xb::Value::Text(LowerAscii(v.text())) : v;
}

KeyResult FieldKey(const std::string& field) {
  const int position = FieldPosition(field);
  if (!position) return MissingField(field);
  std::string text;
  if (RawText(position, text)) return xb::Value::Text(std::move(text));
  return FieldValue(position);
}

KeyResult PartKey(const KeyPart& part) {
  switch (part.kind) {
    case KeyPart::Kind::kStr:
      return StrKey(part.field);
    case KeyPart::Kind::kLower:
      return LowerKey(part.field);
    case KeyPart::Kind::kField:
      break;
  }
  return FieldKey(part.field);
}

// The parts' keys joined; a part without a result ends the key without one, a
// non-character part makes the key that part's (unusable) value.
template <class Parts, class KeyOf>
KeyResult Joined(const Parts& parts, KeyOf key_of) {
  std::string out;
  for (const auto& p : parts) {
    KeyResult v = key_of(p);
    if (!v || !v->IsText()) return v;
    out += v->text();
  }
  return xb::Value::Text(std::move(out));
}

}  // namespace

KeyResult KeyRecipe::operator()() const {
  if (parts.size() == 1) return PartKey(parts[0]);
  return Joined(parts, PartKey);
}

KeyFunction KeyStr(const std::string& field) {
  return KeyRecipe{{{KeyPart::Kind::kStr, field}}};
}

KeyFunction KeyLower(const std::string& field) {
  return KeyRecipe{{{KeyPart::Kind::kLower, field}}};
}

KeyFunction KeyField(const std::string& field) {
  return KeyRecipe{{{KeyPart::Kind::kField, field}}};
}

KeyFunction KeyConcat(std::vector<KeyFunction> parts) {
  // Joined recipes are one recipe (a join of joins gives the same key).
  KeyRecipe joined;
  for (const auto& p : parts) {
    const KeyRecipe* r = p.target<KeyRecipe>();
    if (!r) {
      joined.parts.clear();
      break;
    }
    joined.parts.insert(joined.parts.end(), r->parts.begin(), r->parts.end());
  }
  if (!joined.parts.empty()) return joined;
  return [parts = std::move(parts)] {
    return Joined(parts, [](const KeyFunction& p) { return p(); });
  };
}

}  // namespace tables
