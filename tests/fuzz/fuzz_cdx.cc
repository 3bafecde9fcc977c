// Compound indexes from arbitrary bytes: a file that parses (page by page, through the
// reader) can be walked for record numbers and keys, and rewritten (streamed, page by
// page) with all its tags, plus a new tag made of its first tag's keys, into a file that
// parses again with the same tags and records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/cdx_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  tables::CdxFile cdx;
  if (!tables::ParseCdx(std::vector<uint8_t>(data, data + size), cdx).ok()) return 0;
  std::vector<size_t> keep;
  std::vector<std::vector<uint32_t>> records;
  std::vector<tables::KeyEntry> first_keys;
  for (size_t i = 0; i < cdx.tags.size(); ++i) {
    std::vector<uint32_t> r;
    std::vector<tables::KeyEntry> keys;
    const bool whole = tables::TagRecords(cdx, cdx.tags[i], 0xFFFFFFFFu, r).ok() &&
                       tables::TagKeys(cdx, cdx.tags[i], ' ', keys).ok();
    if (i == 0 && whole) first_keys = keys;
    records.push_back(r);
    keep.push_back(i);
  }
  // The first tag's keys again as a new tag, handed out one by one (read twice).
  tables::NewTag added;
  size_t at = 0;
  if (!first_keys.empty()) {
    added.name = "ADDED";
    added.key_text = cdx.tags[0].key_text;
    added.key_length = cdx.tags[0].key_length;
    added.count = first_keys.size();
    for (const auto& k : first_keys) added.max_recno = std::max(added.max_recno, k.recno);
    added.rewind = [&at] { at = 0; };
    added.next = [&](const uint8_t** key, uint32_t* recno) {
      *key = reinterpret_cast<const uint8_t*>(first_keys[at].key.data());
      *recno = first_keys[at++].recno;
    };
    records.push_back(records[0]);
  }
  // Names may repeat in a hostile directory; the rewrite keeps every entry.
  std::vector<uint8_t> image = tables::BuildCdx(&cdx, keep, added);
  tables::CdxFile again;
  if (!tables::ParseCdx(std::move(image), again).ok()) __builtin_trap();
  if (again.tags.size() != records.size()) __builtin_trap();
  for (size_t i = 0; i < again.tags.size(); ++i) {
    std::vector<uint32_t> r;
    // A tag the first pass found damaged is compared by the records read up to the fault.
    static_cast<void>(tables::TagRecords(again, again.tags[i], 0xFFFFFFFFu, r));
    if (r != records[i]) __builtin_trap();
  }
  return 0;
}
