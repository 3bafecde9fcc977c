// The compound-file container of an .xls workbook: a 512-byte header, the "Workbook"
// stream and, when given, the "\005SummaryInformation" stream in ordinary sectors, the
// sector allocation table (FAT), its extension (DIFAT) for files past about 7 MB, and one
// directory sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wb {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* data, size_t size) = 0;
};

struct CompoundLayout {
  uint32_t stream_sectors = 0;
  uint32_t summary_sectors = 0;
  uint32_t fat_sectors = 0;
  uint32_t difat_sectors = 0;
  uint64_t file_size = 0;
};

// The sector counts for a Workbook stream of `stream_size` bytes and a summary stream of
// `summary_size` (each padded to at least 4096: a smaller stream would belong in the mini
// stream; a summary of 0 bytes is left out).
CompoundLayout LayoutFor(uint64_t stream_size, uint64_t summary_size = 0);

// Writes the whole file; false when the sink fails. An empty `summary` is left out.
bool WriteCompoundFile(const std::vector<uint8_t>& stream, ByteSink& sink,
                       const std::vector<uint8_t>& summary = {});
bool WriteCompoundFile(const uint8_t* stream, size_t stream_size, ByteSink& sink,
                       const std::vector<uint8_t>& summary = {});

}  // namespace wb
