/*
 * Reads and builds FPT memo files. CheckMemoHeader takes the block size from the header bytes.
 * Both ReadMemo overloads share the bounds checks of ReadMemoWith: one copies from bytes in
 * memory, the other reads through a page cache whose reads may come up short. MemoBuilder grows an
 * image a whole block at a time, and Image fills in the next-free word on each call.
 */
#include "tables/memo_file.h"

#include "tables/bytes.h"
#include "tables/page_cache.h"
#include "tables/sub_codes.h"

namespace tables {

namespace L = fpt_layout;

xb::Status CheckMemoHeader(const uint8_t* file, size_t size, uint32_t& block_size) {
  if (size < L::kHeaderPrefix) return Corruption("the memo file is shorter than its header");
  block_size = GetBe16(file + L::kBlockSize);
  // A zero size becomes 1, so block offsets and the builder's divisions never use zero.
  if (block_size == 0) block_size = 1;
  return {};
}

namespace {

// The checks of one memo's place; read(at, out, n) gives n bytes at `at` of the file.
template <typename Read>
xb::Status ReadMemoWith(uint64_t size, uint32_t block_size, uint32_t block, std::string& out,
                        Read read) {
  out.clear();
  if (block == 0) return {};
  // Widened to 64 bits because a 32-bit block number times the block size can pass 4 GiB.
  uint64_t at = uint64_t(block) * block_size;
  // For example, block 7 with block size 64 starts at byte 448, inside the 512-byte header.
  if (at < L::kHeaderSize)
    return Corruption("memo block " + std::to_string(block) + " lies in the memo header");
  uint8_t head[L::kMemoData];
  if (at + L::kMemoData > size || !read(at, head, L::kMemoData))
    return Corruption("memo block " + std::to_string(block) +
                      " lies past the end of the memo file");
  uint32_t length = GetBe32(head + L::kMemoLength);
  const std::string past =
      "memo block " + std::to_string(block) + " has a length past the end of the memo file";
  // The 64-bit sum cannot wrap even with the largest 32-bit length.
  if (at + L::kMemoData + length > size)
    return Corruption(past);  // checked before the room is made
  out.resize(length);
  if (!read(at + L::kMemoData, reinterpret_cast<uint8_t*>(out.data()), length)) {
    out.clear();
    return Corruption(past);  // the file shrank since its size was taken
  }
  return {};
}

}  // namespace

xb::Status ReadMemo(const uint8_t* file, size_t size, uint32_t block, std::string& out) {
  out.clear();
  if (block == 0) return {};
  uint32_t block_size = 0;
  if (auto why = CheckMemoHeader(file, size, block_size); !why.ok()) return why;
  return ReadMemoWith(size, block_size, block, out, [&](uint64_t at, uint8_t* to, size_t n) {
    // No bounds check is needed here: ReadMemoWith has already checked that at + n fits within
    // size.
    std::copy(file + at, file + at + n, to);
    return true;
  });
}

xb::Status ReadMemo(PageCache& cache, int64_t file_size, uint32_t block_size, uint32_t block,
                    std::string& out) {
  out.clear();
  if (block == 0) return {};
  // The caller supplies block_size, so zero is refused here instead of being taken as 1.
  if (file_size < int64_t(L::kHeaderPrefix) || block_size == 0)
    return Corruption("the memo file is shorter than its header");
  return ReadMemoWith(
      uint64_t(file_size), block_size, block, out,
      [&](uint64_t at, uint8_t* to, size_t n) { return cache.Read(int64_t(at), to, n) == n; });
}

// Data starts at the first block boundary after the header.
MemoBuilder::MemoBuilder(uint32_t block_size)
    : block_size_(block_size ? block_size : 1),
      image_((L::kHeaderSize + block_size_ - 1) / block_size_ * block_size_, 0) {
  // The header is rounded up to whole blocks: block size 100 gives 600 bytes, so the first memo
  // lands in block 6.
  PutBe16(&image_[L::kBlockSize], block_size_);
}

uint32_t MemoBuilder::Append(const std::string& text) {
  if (text.empty()) return 0;
  // The image always holds whole blocks, so this division is exact.
  uint32_t block = uint32_t(image_.size() / block_size_);
  size_t at = image_.size();
  size_t used = L::kMemoData + text.size();
  // For example, 100 bytes of text at block size 64 need 108 bytes, so 2 zero-padded blocks.
  size_t blocks = (used + block_size_ - 1) / block_size_;
  image_.resize(at + blocks * block_size_, 0);
  PutBe32(&image_[at + L::kMemoType], L::kTextMemo);
  PutBe32(&image_[at + L::kMemoLength], uint32_t(text.size()));
  std::copy(text.begin(), text.end(), image_.begin() + long(at + L::kMemoData));
  return block;
}

const std::vector<uint8_t>& MemoBuilder::Image() {
  // An image of 640 bytes at block size 64 gives a next-free block of 10.
  PutBe32(image_.data() + L::kNextFreeBlock, uint32_t(image_.size() / block_size_));
  return image_;
}

}  // namespace tables
