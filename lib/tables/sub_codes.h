// The sub-codes the table engine raises its errors with (internal; the public ones,
// which callers test for, are in workarea.h), the generic code each goes with beside
// it; and the status a reader of the files gives for damage it finds.
#pragma once

#include <string>
#include <utility>

#include "runtime/status.h"

namespace tables {

constexpr int kNoFreeAreaSubCode = 1001;      // 31 limit: no free work area for a new one
constexpr int kAliasSubCode = 1002;           // 15 "BASE": no area has this alias
constexpr int kFieldSubCode = 1003;           // 14 "BASE": no field of this name
constexpr int kOtherIndexFileSubCode = 1006;  // 30: an index file other than the production one
constexpr int kFieldPositionSubCode = 1009;   // 2 bound: no field at this position
constexpr int kReadSubCode = 1010;            // 23 read error (an order's temporary file)
constexpr int kWriteSubCode = 1011;           // 24 write error (index file, key sort)
constexpr int kCorruptionSubCode = 1012;      // 32 corruption detected
constexpr int kDriverSubCode = 1015;          // 30: a driver other than this engine
constexpr int kKeyTypeSubCode = 1020;         // 33 data type: a key of no usable type
constexpr int kMemorySubCode = 1022;          // 11 memory low while tags are built
constexpr int kLockSubCode = 1038;            // 41 lock failure: the rebuild lock is held

// The status of damage found in a file: what is wrong, raised as 32 "Corruption
// detected" with kCorruptionSubCode.
inline xb::Status Corruption(std::string what) {
  return xb::Status::Failure(kCorruptionSubCode, std::move(what));
}

}  // namespace tables
