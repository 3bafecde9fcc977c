#include "tables/key_fast.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "tables/key_bytes.h"
#include "tables/key_recipe.h"

namespace tables {
namespace {

constexpr int kMaxExactDigits = 15;  // digits a double holds exactly

const std::array<uint8_t, 256> kLower = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[size_t(b)] = uint8_t(b >= 'A' && b <= 'Z' ? b + 32 : b);
  return t;
}();

// kLower over n bytes, eight at a time: a byte is an upper-case letter when its low
// seven bits reach 'A' but not past 'Z' and its high bit is clear; adding 0x20 is
// setting that bit. Sums of seven-bit values carry into no other byte.
void LowerBytes(uint8_t* to, const uint8_t* from, size_t n) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, from + i, 8);
    const uint64_t low = x & kLow7;
    const uint64_t from_a = low + 0x3F3F3F3F3F3F3F3Full;  // high bit: at least 'A'
    const uint64_t past_z = low + 0x2525252525252525ull;  // high bit: past 'Z'
    x |= (from_a & ~past_z & ~x & kHigh) >> 2;
    std::memcpy(to + i, &x, 8);
  }
  for (; i < n; ++i) to[i] = kLower[from[i]];
}

// FieldPosition's rule: the exact name, else the name without trailing blanks in any case.
const FieldInfo* FindField(const TableHeader& h, const std::string& name) {
  for (const auto& f : h.fields)
    if (f.name == name) return &f;
  std::string want = name;
  while (!want.empty() && want.back() == ' ') want.pop_back();
  for (const auto& f : h.fields) {
    if (f.name.size() != want.size()) continue;
    bool same = true;
    for (size_t i = 0; i < want.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(f.name[i])) ==
             std::toupper(static_cast<unsigned char>(want[i]));
    if (same) return &f;
  }
  return nullptr;
}

// Whether the stored text of a numeric field is already what STR writes for its value:
// blanks, an optional minus, digits without a leading zero (a lone 0 before the point
// aside), and with decimals a point and exactly that many digits, filling the width;
// at most 15 digits, so the value is exact, and no negative zero.
bool CanonicalNumber(const uint8_t* s, int width, int decimals) {
  int i = 0;
  while (i < width && s[i] == ' ') ++i;
  bool negative = i < width && s[i] == '-';
  if (negative) ++i;
  const int int_start = i;
  while (i < width && s[i] >= '0' && s[i] <= '9') ++i;
  const int int_digits = i - int_start;
  if (int_digits == 0 || (int_digits > 1 && s[int_start] == '0')) return false;
  bool nonzero = s[int_start] != '0';
  if (decimals > 0) {
    if (i >= width || s[i] != '.') return false;
    ++i;
    const int frac_start = i;
    while (i < width && s[i] >= '0' && s[i] <= '9') {
      nonzero = nonzero || s[i] != '0';
      ++i;
    }
    if (i - frac_start != decimals) return false;
  }
  if (i != width || int_digits + decimals > kMaxExactDigits) return false;
  return !(negative && !nonzero);
}

}  // namespace

bool FastKey::Compile(const KeyFunction& key, const TableHeader& header, int key_length) {
  steps_.clear();
  key_length_ = key_length;
  const KeyRecipe* recipe = key.target<KeyRecipe>();
  if (!recipe || header.null_flags_field >= 0) return false;
  int offset = 0;
  for (const auto& part : recipe->parts) {
    const FieldInfo* f = FindField(header, part.field);
    if (!f) return false;
    Step step{Step::Kind::kCopy, f, offset, 0};
    switch (part.kind) {
      case KeyPart::Kind::kStr:
        if (f->type != 'N' && f->type != 'F') return false;
        step.kind = Step::Kind::kStr;
        break;
      case KeyPart::Kind::kLower:
        if (f->type != 'C') return false;
        step.kind = Step::Kind::kLower;
        break;
      case KeyPart::Kind::kField:
        if (f->type != 'C') return false;
        break;
    }
    step.length = std::min(f->width, key_length - offset);
    offset += f->width;
    if (step.length > 0) steps_.push_back(step);
  }
  // The probe gave the closure's length (cut at the longest key): the parts must fill it.
  return offset >= key_length;
}

void FastKey::Extract(const uint8_t* record, uint8_t* out) const {
  for (const Step& s : steps_) {
    const uint8_t* raw = record + s.field->offset;
    uint8_t* to = out + s.out_offset;
    switch (s.kind) {
      case Step::Kind::kCopy:
        CopyKeyBytes(to, raw, size_t(s.length));
        break;
      case Step::Kind::kLower:
        LowerBytes(to, raw, size_t(s.length));
        break;
      case Step::Kind::kStr:
        if (CanonicalNumber(raw, s.field->width, s.field->decimals)) {
          CopyKeyBytes(to, raw, size_t(s.length));
        } else {
          const xb::Value v = DecodeField(*s.field, raw, false);
          const std::string text = StrInWidth(v.number(), s.field->width, s.field->decimals);
          std::memset(to, ' ', size_t(s.length));
          std::memcpy(to, text.data(), std::min(text.size(), size_t(s.length)));
        }
        break;
    }
  }
}

}  // namespace tables
