// The hash of a cell text used by the workbook's text tables (FNV-1a folded to 32 bits).
// Equal texts hash equal; nothing else is promised.
#pragma once

#include <cstdint>
#include <string_view>

namespace wb {

inline uint32_t HashText(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return uint32_t(h ^ (h >> 32));
}

}  // namespace wb
