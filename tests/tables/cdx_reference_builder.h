// The index writer that built the whole new file in memory, kept for tests only: the
// streaming writer must give the same bytes for the same input.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/cdx_format.h"

namespace tables_test {

// An old index file: its image and its tags as parsed.
struct ReferenceImage {
  std::vector<uint8_t> bytes;
  std::vector<tables::CdxTag> tags;
};

// The file that keeps old's tags named in keep (in this order) and adds `adds` at the end.
std::vector<uint8_t> ReferenceBuildCdx(const ReferenceImage* old, const std::vector<size_t>& keep,
                                       const std::vector<const tables::NewTag*>& adds);

}  // namespace tables_test
