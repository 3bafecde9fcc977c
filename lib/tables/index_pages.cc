/*
 * Serves index pages from 32 KiB blocks kept in 16 slots; a miss reads a block into the least
 * recently used slot.
 */
#include "tables/index_pages.h"

#include <cstring>

namespace tables {

bool IndexPages::Read(uint64_t offset, uint8_t* page) {
  const int64_t number = int64_t(offset / kBlockBytes);
  const size_t inside = size_t(offset % kBlockBytes);
  if (inside + kCdxPage > kBlockBytes) return false;  // pages never straddle blocks
  Block* block = nullptr;
  Block* oldest = &blocks_[0];
  for (auto& b : blocks_) {
    if (b.number == number) block = &b;
    if (b.used < oldest->used) oldest = &b;
  }
  if (!block) {
    block = oldest;
    if (!block->bytes) block->bytes = std::make_unique<uint8_t[]>(kBlockBytes);
    block->number = number;
    block->valid = file_->ReadAt(number * int64_t(kBlockBytes), block->bytes.get(), kBlockBytes);
  }
  block->used = ++clock_;
  // valid holds how many bytes the block read returned, so a page beyond a short read fails; the
  // block stays cached either way.
  if (block->valid < inside + kCdxPage) return false;
  std::memcpy(page, block->bytes.get() + inside, kCdxPage);
  return true;
}

}  // namespace tables
