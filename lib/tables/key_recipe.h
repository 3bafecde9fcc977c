// What the key helpers build (KeyStr, KeyLower, KeyField, KeyConcat): a key closure that
// also says what it computes, so a tag build can take the same key straight from the
// record bytes (see key_fast.h). Internal to the engine.
#pragma once

#include <string>
#include <vector>

#include "tables/workarea.h"

namespace tables {

struct KeyPart {
  enum class Kind { kStr, kLower, kField };
  Kind kind;
  std::string field;
};

// The closure itself: the parts' keys of the current record, joined. Reached through
// KeyFunction::target<KeyRecipe>().
struct KeyRecipe {
  std::vector<KeyPart> parts;
  KeyResult operator()() const;
};

}  // namespace tables
