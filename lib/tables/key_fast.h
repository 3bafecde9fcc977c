// Keys taken straight from the record bytes, for tag builds. A key closure made by the
// key helpers (a KeyRecipe) over character fields (LOWER, as stored) and numeric N/F
// fields (STR) compiles into a list of byte copies; Extract then gives exactly the key
// the closure would give for that record: a numeric field whose stored text is not
// already what STR writes takes the closure's own conversion. Anything else (other
// closures, other field types, tables with null flags) does not compile, and the
// caller uses the closure. Internal to the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/dbf_format.h"
#include "tables/workarea.h"

namespace tables {

class FastKey {
 public:
  // False when `key` cannot be taken from the bytes; key_length is the probed length.
  bool Compile(const KeyFunction& key, const TableHeader& header, int key_length);
  // The key of one record (its bytes from the deletion flag on) into key_length bytes.
  void Extract(const uint8_t* record, uint8_t* out) const;
  int key_length() const { return key_length_; }

 private:
  struct Step {
    enum class Kind { kCopy, kLower, kStr } kind;
    const FieldInfo* field;
    int out_offset;
    int length;  // bytes of the field that reach the key
  };
  std::vector<Step> steps_;
  int key_length_ = 0;
};

}  // namespace tables
