// The hash of a cell text used by the workbook's text tables. Equal texts hash equal;
// nothing else is promised. A save hashes every text cell once, so the text is taken
// eight bytes at a time (a short tail in two overlapping loads) rather than byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace wb {

namespace text_hash_detail {

inline uint64_t Mix(uint64_t h) {
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

}  // namespace text_hash_detail

inline uint32_t HashText(std::string_view text) {
  using text_hash_detail::Mix;
  const char* p = text.data();
  size_t n = text.size();
  uint64_t h = 0x243F6A8885A308D3ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = Mix(h ^ word);
  }
  uint64_t tail = 0;
  if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    tail = uint64_t(first) << 32 | last;
  } else if (n > 0) {
    tail = uint64_t(uint8_t(p[0])) << 16 | uint64_t(uint8_t(p[n / 2])) << 8 | uint8_t(p[n - 1]);
  }
  h = Mix(Mix(h ^ tail) + 0x9E3779B97F4A7C15ull);
  return uint32_t(h ^ (h >> 32));
}

}  // namespace wb
