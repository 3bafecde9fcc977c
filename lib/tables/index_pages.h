// Reads an index file's 512-byte pages in blocks of a few KiB through a handful of
// blocks kept (the walks go forward through the leaves and come back to interior nodes
// now and then). A short read inside the file is a failure, never retried: the file's
// size is fixed while its rebuild lock is held.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/env.h"
#include "tables/cdx_format.h"

namespace tables {

class IndexPages {
 public:
  explicit IndexPages(platform::File* file) : file_(file) {}
  // Reads the page at offset; false when the file does not hold it whole.
  bool Read(uint64_t offset, uint8_t* page);
  // The pages as a parse reads them (valid while this object lives).
  CdxPageReader Reader() {
    return [this](uint64_t offset, uint8_t* page) { return Read(offset, page); };
  }

 private:
  static constexpr size_t kBlockBytes = size_t(32) << 10;
  static constexpr size_t kBlocks = 16;
  struct Block {
    int64_t number = -1;
    size_t valid = 0;
    uint64_t used = 0;  // when last read from, for replacing the oldest
    std::unique_ptr<uint8_t[]> bytes;
  };
  platform::File* file_;
  std::vector<Block> blocks_ = std::vector<Block>(kBlocks);
  uint64_t clock_ = 0;
};

}  // namespace tables
