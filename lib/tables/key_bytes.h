// Comparing and copying the few dozen bytes of an index key in line. A tag build compares
// and copies keys hundreds of millions of times; a call to the C library's memcmp or
// memcpy for each costs more than the work, and some run times' memcmp (the one the
// Windows program gets under Wine among them) goes byte by byte.
// CompareKeyBytes orders as memcmp does (unsigned bytes, first difference), returning
// only its sign; CopyKeyBytes copies between buffers that do not overlap;
// CommonKeyBytes counts the leading bytes two keys share.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tables {

namespace key_bytes_detail {

// n bytes (0 to 8) at p as a number that orders as the bytes do.
inline uint64_t Ordered(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  if (n == 8) {
    std::memcpy(&v, p, 8);
  } else {
    size_t at = 0;
    if (n & 4) {
      uint32_t w;
      std::memcpy(&w, p, 4);
      v = w;
      at = 4;
    }
    if (n & 2) {
      uint16_t w;
      std::memcpy(&w, p + at, 2);
      v |= uint64_t(w) << (8 * at);
      at += 2;
    }
    if (n & 1) v |= uint64_t(p[at]) << (8 * at);
  }
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  return v;
}

}  // namespace key_bytes_detail

// The first eight bytes of a key (all of a shorter one, zeros after) as a number that
// orders as the bytes do: keys of one length whose prefixes differ compare as these.
inline uint64_t KeyPrefix(const uint8_t* p, size_t n) {
  return key_bytes_detail::Ordered(p, n < 8 ? n : 8);
}

inline int CompareKeyBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  using key_bytes_detail::Ordered;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return Ordered(a + i, 8) < Ordered(b + i, 8) ? -1 : 1;
  }
  if (i == n) return 0;
  const uint64_t x = Ordered(a + i, n - i), y = Ordered(b + i, n - i);
  return x == y ? 0 : (x < y ? -1 : 1);
}

inline size_t CommonKeyBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      const uint64_t d = x ^ y;  // the first differing byte holds its lowest set bit
      if constexpr (std::endian::native == std::endian::little)
        return i + size_t(std::countr_zero(d)) / 8;
      return i + size_t(std::countl_zero(d)) / 8;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

inline void CopyKeyBytes(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
      uint64_t v;
      std::memcpy(&v, from + i, 8);
      std::memcpy(to + i, &v, 8);
    }
    uint64_t last;  // the last eight, overlapping what the loop copied
    std::memcpy(&last, from + n - 8, 8);
    std::memcpy(to + n - 8, &last, 8);
    return;
  }
  size_t at = 0;
  if (n & 4) {
    uint32_t w;
    std::memcpy(&w, from, 4);
    std::memcpy(to, &w, 4);
    at = 4;
  }
  if (n & 2) {
    uint16_t w;
    std::memcpy(&w, from + at, 2);
    std::memcpy(to + at, &w, 2);
    at += 2;
  }
  if (n & 1) to[at] = from[at];
}

}  // namespace tables
