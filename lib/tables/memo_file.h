// FPT memo files of FoxPro 2.x and Visual FoxPro: a 512-byte big-endian header (next
// free block, block size) and blocks holding a type word, a length and the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/status.h"

namespace tables {

// The memo file's layout, for its reader, its writer and the tests (big-endian numbers).
namespace fpt_layout {
constexpr size_t kNextFreeBlock = 0;  // 32 bits: the first block past the used ones
constexpr size_t kBlockSize = 6;      // 16 bits; 0 is taken as 1
constexpr size_t kHeaderPrefix = 8;   // the header bytes a reader needs
constexpr size_t kHeaderSize = 512;   // blocks start at the first block boundary after it
// A memo: a block holding its type and length, then the data, in as many blocks as it
// takes.
constexpr size_t kMemoType = 0;    // 32 bits
constexpr size_t kMemoLength = 4;  // 32 bits: bytes of data
constexpr size_t kMemoData = 8;
constexpr uint32_t kTextMemo = 1;
}  // namespace fpt_layout

class PageCache;

// Reads one memo of an open memo file of file_size bytes through its page cache; the
// same checks as below.
xb::Status ReadMemo(PageCache& cache, int64_t file_size, uint32_t block_size, uint32_t block,
                    std::string& out);

// Reads one memo from the bytes of a memo file. Not ok (a Corruption) says what is
// wrong: a block past the end, a length past the end, a header too short.
xb::Status ReadMemo(const uint8_t* file, size_t size, uint32_t block, std::string& out);

// Parses the header; not ok (a Corruption) when it is not usable.
xb::Status CheckMemoHeader(const uint8_t* file, size_t size, uint32_t& block_size);

// Builds a memo file image in memory, appended block by block.
class MemoBuilder {
 public:
  explicit MemoBuilder(uint32_t block_size = 64);
  // Appends a text memo and returns its first block number (0 for an empty text, which
  // takes no block).
  uint32_t Append(const std::string& text);
  // The finished image, with the next-free word filled in.
  const std::vector<uint8_t>& Image();

 private:
  uint32_t block_size_;
  std::vector<uint8_t> image_;
};

}  // namespace tables
