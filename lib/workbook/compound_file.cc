/*
 * Lays out and writes a compound file holding the Workbook stream and an optional summary stream.
 * LayoutFor counts sectors, repeating until the FAT and DIFAT counts cover their own sectors.
 * WriteCompoundFile then writes, through the sink, the header, the padded streams, the FAT, the
 * DIFAT and one directory sector. Sectors are numbered from zero after the header in that same
 * order, so every chain and pointer comes from the layout before any byte is written.
 */
#include "workbook/compound_file.h"

#include <algorithm>

#include "workbook/byte_buffer.h"

namespace wb {

namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kHeaderFatSlots = 109;
// A 512-byte sector holds 128 four-byte sector ids.
constexpr uint32_t kIdsPerSector = 128;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// Rounds up; for example 4097 bytes over 512 gives 9 sectors.
uint32_t CeilDiv(uint64_t a, uint64_t b) {
  return uint32_t((a + b - 1) / b);
}

// Writes one 128-byte entry: the name widened byte by byte to 16-bit units, ended by a zero and
// padded to 64 bytes. The length counts the terminator, so "Workbook" gives 18.
void DirectoryEntry(ByteBuffer& o, const char* name, uint8_t type, uint32_t right, uint32_t child,
                    uint32_t start, uint32_t size) {
  size_t len = 0;
  for (; name[len]; ++len) o.U16(uint8_t(name[len]));
  o.U16(0);
  o.Zeros(64 - 2 * (len + 1));
  o.U16(uint16_t(2 * (len + 1)));
  o.U8(type);
  o.U8(1);           // black
  o.U32(kNoStream);  // left sibling
  o.U32(right);
  o.U32(child);
  o.Zeros(16 + 4 + 16);  // class id, state bits, times
  o.U32(start);
  o.U32(size);
  o.U32(0);
}

// The same 128 bytes with no siblings or child.
void UnusedEntry(ByteBuffer& o) {
  o.Zeros(68);
  o.U32(kNoStream);
  o.U32(kNoStream);
  o.U32(kNoStream);
  o.Zeros(48);
}

}  // namespace

CompoundLayout LayoutFor(uint64_t stream_size, uint64_t summary_size) {
  CompoundLayout l;
  // A 10000-byte stream takes 20 sectors; a 100-byte one is raised to 4096 and takes 8.
  l.stream_sectors = CeilDiv(std::max<uint64_t>(stream_size, kMiniStreamCutoff), kSectorSize);
  if (summary_size > 0)
    l.summary_sectors = CeilDiv(std::max<uint64_t>(summary_size, kMiniStreamCutoff), kSectorSize);
  const uint64_t data_sectors = uint64_t(l.stream_sectors) + l.summary_sectors;
  // The FAT maps every sector, its own and the DIFAT's included: grow until stable.
  for (;;) {
    // The final 1 counts the directory sector.
    const uint64_t total = data_sectors + l.fat_sectors + l.difat_sectors + 1;
    const uint32_t fat = CeilDiv(total, kIdsPerSector);
    const uint32_t difat =
        fat <= kHeaderFatSlots ? 0 : CeilDiv(fat - kHeaderFatSlots, kIdsPerSector - 1);
    if (fat == l.fat_sectors && difat == l.difat_sectors) break;
    l.fat_sectors = fat;
    l.difat_sectors = difat;
  }
  // The leading 1 is the header. For 20 data sectors and 1 FAT sector, that is 512 * 23 = 11776
  // bytes.
  l.file_size = uint64_t(kSectorSize) * (1 + data_sectors + l.fat_sectors + l.difat_sectors + 1);
  return l;
}

bool WriteCompoundFile(const std::vector<uint8_t>& stream, ByteSink& sink,
                       const std::vector<uint8_t>& summary) {
  return WriteCompoundFile(stream.data(), stream.size(), sink, summary);
}

bool WriteCompoundFile(const uint8_t* stream, size_t size, ByteSink& sink,
                       const std::vector<uint8_t>& summary) {
  const CompoundLayout l = LayoutFor(size, summary.size());
  const uint32_t first_summary = l.stream_sectors;
  const uint32_t first_fat = first_summary + l.summary_sectors;
  const uint32_t first_difat = first_fat + l.fat_sectors;
  const uint32_t directory = first_difat + l.difat_sectors;
  // The directory records the padded size, so the zero padding counts as stream bytes.
  const uint32_t stream_size = uint32_t(std::max<size_t>(size, kMiniStreamCutoff));

  ByteBuffer header;
  header.Append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.Zeros(16);
  header.U16(0x003E);
  header.U16(0x0003);
  header.U16(0xFFFE);
  header.U16(9);
  header.U16(6);
  header.Zeros(6);
  header.U32(0);
  header.U32(l.fat_sectors);
  header.U32(directory);
  header.U32(0);
  header.U32(kMiniStreamCutoff);
  header.U32(kEndOfChain);  // no mini FAT
  header.U32(0);
  header.U32(l.difat_sectors ? first_difat : kEndOfChain);
  header.U32(l.difat_sectors);
  // The header is 76 bytes and these 109 slots fill it to 512.
  for (uint32_t i = 0; i < kHeaderFatSlots; ++i)
    header.U32(i < l.fat_sectors ? first_fat + i : kFreeSector);

  if (!sink.Write(header.data(), header.size())) return false;
  if (size > 0 && !sink.Write(stream, size)) return false;
  // Zero bytes up to the end of the stream's last sector.
  const std::vector<uint8_t> padding(uint64_t(l.stream_sectors) * kSectorSize - size, 0);
  if (!padding.empty() && !sink.Write(padding.data(), padding.size())) return false;
  if (l.summary_sectors) {
    std::vector<uint8_t> sectors(summary);
    sectors.resize(uint64_t(l.summary_sectors) * kSectorSize, 0);
    if (!sink.Write(sectors.data(), sectors.size())) return false;
  }

  ByteBuffer tail;
  // The FAT is sized to whole sectors; ids past the used sectors stay free.
  std::vector<uint32_t> fat(uint64_t(l.fat_sectors) * kIdsPerSector, kFreeSector);
  for (uint32_t s = 0; s < l.stream_sectors; ++s)
    fat[s] = s + 1 < l.stream_sectors ? s + 1 : kEndOfChain;
  for (uint32_t s = first_summary; s < first_fat; ++s)
    fat[s] = s + 1 < first_fat ? s + 1 : kEndOfChain;
  for (uint32_t s = 0; s < l.fat_sectors; ++s) fat[first_fat + s] = kFatSector;
  for (uint32_t s = 0; s < l.difat_sectors; ++s) fat[first_difat + s] = kDifatSector;
  fat[directory] = kEndOfChain;
  for (uint32_t id : fat) tail.U32(id);
  // DIFAT sectors: 127 further FAT sector ids each, then the next DIFAT sector.
  uint32_t next_fat = kHeaderFatSlots;
  for (uint32_t d = 0; d < l.difat_sectors; ++d) {
    for (uint32_t i = 0; i < kIdsPerSector - 1; ++i, ++next_fat)
      tail.U32(next_fat < l.fat_sectors ? first_fat + next_fat : kFreeSector);
    tail.U32(d + 1 < l.difat_sectors ? first_difat + d + 1 : kEndOfChain);
  }
  // The directory tree: "Workbook" under the root, the summary its right sibling (names
  // order by length first).
  DirectoryEntry(tail, "Root Entry", 5, kNoStream, 1, kEndOfChain, 0);
  // Entry 1 is the root's child; entry 2, the summary, is its right sibling when present.
  DirectoryEntry(tail, "Workbook", 2, l.summary_sectors ? 2 : kNoStream, kNoStream, 0, stream_size);
  if (l.summary_sectors) {
    DirectoryEntry(tail, "\005SummaryInformation", 2, kNoStream, kNoStream, first_summary,
                   uint32_t(std::max<size_t>(summary.size(), kMiniStreamCutoff)));
  } else {
    UnusedEntry(tail);
  }
  // Four entries of 128 bytes fill the single directory sector.
  UnusedEntry(tail);
  return sink.Write(tail.data(), tail.size());
}

}  // namespace wb
