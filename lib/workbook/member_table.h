// The members of an engine object as data: one table per class of name, the kinds of
// use it answers and its handler, and one Dispatch that every Invoke goes through.
//   - A name is found by its case-folded hash in a small open-addressing index built
//     once per table, and confirmed by one comparison: a lookup does not walk the
//     names one by one. The spellings found last are kept and compared first.
//   - Dispatch answers kUnknownName for a name the table lacks; then the object's own
//     check (a deleted sheet, say) may fail the use; then a kind the member does not
//     answer gives kMemberNotFound; otherwise the handler runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/same_bytes.h"
#include "workbook/call_result.h"

namespace wb {

// Kinds of use, as bits.
inline constexpr unsigned kMethodUse = 1u << unsigned(CallKind::kMethod);
inline constexpr unsigned kGetUse = 1u << unsigned(CallKind::kGet);
inline constexpr unsigned kPutUse = 1u << unsigned(CallKind::kPut);
inline constexpr unsigned kReadUses = kMethodUse | kGetUse;
inline constexpr unsigned kAnyUse = kReadUses | kPutUse;

template <class T>
struct Member {
  std::string_view name;  // lower case
  unsigned uses;          // the kinds it answers
  CallResult (*handler)(T& self, CallKind kind, Args args);
};

// FNV-1a over the name with ASCII letters in lower case.
inline uint32_t FoldedNameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    h = (h ^ uint8_t(c)) * 16777619u;
  }
  return h;
}

template <class T>
class MemberTable {
 public:
  template <size_t N>
  explicit MemberTable(const Member<T> (&members)[N]) : members_(members, members + N) {
    size_t slots = 8;
    while (slots < 2 * N) slots *= 2;
    slots_.assign(slots, Slot{});
    for (size_t i = 0; i < N; ++i) {
      const uint32_t hash = FoldedNameHash(members[i].name);
      size_t at = hash & (slots - 1);
      while (slots_[at].member != 0) at = (at + 1) & (slots - 1);
      slots_[at] = Slot{hash, uint32_t(i + 1)};
    }
  }

  const Member<T>* Find(std::string_view name) const {
    Spelling& seen = spellings_[(name.size() + (name.empty() ? 0 : uint8_t(name[0]))) & 7];
    if (seen.size <= sizeof(seen.text) &&
        xb::SameBytes(name, std::string_view(seen.text, seen.size)))
      return seen.member;
    const Member<T>* m = FindHashed(name);
    if (m != nullptr && name.size() <= sizeof(seen.text)) {
      seen.size = uint8_t(name.size());
      std::memcpy(seen.text, name.data(), name.size());
      seen.member = m;
    }
    return m;
  }

 private:
  const Member<T>* FindHashed(std::string_view name) const {
    const uint32_t hash = FoldedNameHash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].member != 0; at = (at + 1) & mask) {
      if (slots_[at].hash != hash) continue;
      const Member<T>& m = members_[slots_[at].member - 1];
      if (NameIs(name, m.name)) return &m;
    }
    return nullptr;
  }

  struct Slot {
    uint32_t hash = 0;
    uint32_t member = 0;  // index + 1; 0 is empty
  };
  std::vector<Member<T>> members_;
  std::vector<Slot> slots_;
  // Names as callers last spelled them, with their members: a caller spells a name the
  // same way every time, so most lookups compare a few bytes instead of folding and
  // hashing the name. Like the objects, used from one thread.
  struct Spelling {
    uint8_t size = 0xFF;  // no name: longer than text
    char text[23] = {};
    const Member<T>* member = nullptr;
  };
  mutable Spelling spellings_[8];
};

// T::Unusable() is the object's own check before any of its members runs: null when
// the object can be used, else the description of the failure.
template <class T>
[[gnu::always_inline]] inline CallResult Dispatch(const MemberTable<T>& table, T& self,
                                                  std::string_view name, CallKind kind,
                                                  const Args& args) {
  const Member<T>* m = table.Find(name);
  if (m == nullptr) return UnknownName();
  if (const char* unusable = self.Unusable()) return Failure(unusable);
  if (!(m->uses & (1u << unsigned(kind)))) return MemberNotFound();
  return m->handler(self, kind, args);
}

}  // namespace wb
