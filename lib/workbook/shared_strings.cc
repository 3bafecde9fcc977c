#include "workbook/shared_strings.h"

#include <algorithm>
#include <iterator>

#include "workbook/biff_records.h"
#include "workbook/record_writer.h"
#include "workbook/text_hash.h"

namespace wb {

namespace {

struct Bucket {
  uint32_t stream_offset;
  uint16_t record_offset;
};

// Open addressing over slots of hash << 32 | (position + 1); 0 is empty.
void Rehash(std::vector<uint64_t>& slots, size_t count) {
  std::vector<uint64_t> grown(count, 0);
  const size_t mask = count - 1;
  for (const uint64_t slot : slots) {
    if (slot == 0) continue;
    size_t i = size_t(slot >> 32) & mask;
    while (grown[i] != 0) i = (i + 1) & mask;
    grown[i] = slot;
  }
  slots.swap(grown);
}

}  // namespace

SharedStrings NumberSharedStrings(const CellTexts& store, const std::vector<uint64_t>& places) {
  SharedStrings out;
  const size_t n = places.size();
  out.positions.resize(n);
  std::vector<uint64_t> slots;
  size_t count = 1024;
  while (count < n / 2) count *= 2;
  Rehash(slots, count);
  size_t mask = slots.size() - 1;
  // The slot of a text some cells ahead is asked for early: a large sheet's table is far
  // bigger than the processor's caches, and its slots are met in no order. A text met
  // before is then compared with the first one, which lies just as far away: nearer on,
  // the slot asked for is looked at, and when it names a text of the same hash that
  // text's entry and then its bytes are asked for too. The hashes of the cells between,
  // and what their slots named, are kept in rings.
  constexpr size_t kAhead = 16, kPeek = 8, kTouch = 4;
  uint32_t ahead[kAhead];
  uint32_t named[kAhead];
  std::fill(std::begin(named), std::end(named), UINT32_MAX);
  for (size_t k = 0; k < kAhead && k < n; ++k) ahead[k] = HashText(store.Get(places[k]));
  for (size_t k = 0; k < n; ++k) {
    const uint32_t h = ahead[k % kAhead];
    if (k + kAhead < n) {
      const uint32_t later = HashText(store.Get(places[k + kAhead]));
      ahead[k % kAhead] = later;
      __builtin_prefetch(&slots[later & mask]);
    }
    if (k + kPeek < n) {
      const size_t c = (k + kPeek) % kAhead;
      const uint64_t slot = slots[ahead[c] & mask];
      named[c] = slot != 0 && uint32_t(slot >> 32) == ahead[c] ? uint32_t(slot) - 1 : UINT32_MAX;
      if (named[c] != UINT32_MAX) __builtin_prefetch(&out.texts[named[c]]);
    }
    if (k + kTouch < n) {
      const uint32_t earlier = named[(k + kTouch) % kAhead];
      if (earlier != UINT32_MAX) __builtin_prefetch(out.texts[earlier].data());
    }
    const std::string_view text = store.Get(places[k]);
    size_t i = h & mask;
    uint32_t position = UINT32_MAX;
    for (; slots[i] != 0; i = (i + 1) & mask) {
      const uint64_t slot = slots[i];
      if (uint32_t(slot >> 32) != h) continue;
      if (out.texts[uint32_t(slot) - 1] == text) {
        position = uint32_t(slot) - 1;
        break;
      }
    }
    if (position == UINT32_MAX) {
      position = uint32_t(out.texts.size());
      out.texts.push_back(text);
      slots[i] = uint64_t(h) << 32 | (uint64_t(position) + 1);
      if (out.texts.size() * 4 > slots.size() * 3) {
        Rehash(slots, slots.size() * 2);
        mask = slots.size() - 1;
      }
    }
    out.positions[k] = position;
  }
  return out;
}

void WriteSharedStrings(const std::vector<std::string_view>& texts, uint32_t total,
                        const xb::ByteToUnicode& page, ByteBuffer& out) {
  const size_t n = texts.size();
  const size_t per_bucket = std::max<size_t>(8, (n + 127) / 128);
  std::vector<Bucket> buckets;

  RecordWriter rec(out);
  rec.Begin(biff::kSst);
  out.U32(total);
  out.U32(uint32_t(n));
  for (size_t k = 0; k < n; ++k) {
    const std::string_view text = texts[k];
    const bool wide = !xb::FitsLatin1(text, page);
    const size_t unit = wide ? 2 : 1;
    // The string header (count and flags) is never split; neither is a character.
    if (rec.room() < 3 + (text.empty() ? 0 : unit)) {
      rec.End();
      rec.Begin(biff::kContinue);
    }
    if (k % per_bucket == 0)
      buckets.push_back({uint32_t(out.size()), uint16_t(out.size() - rec.start())});
    out.U16(uint16_t(text.size()));
    out.U8(wide ? 1 : 0);
    size_t done = 0;
    while (done < text.size()) {
      size_t fit = rec.room() / unit;
      if (fit == 0) {
        rec.End();
        rec.Begin(biff::kContinue);
        out.U8(wide ? 1 : 0);  // a continued string restates its character size
        fit = rec.room() / unit;
      }
      const size_t count = std::min(fit, text.size() - done);
      // Nearly every text of a sheet fits its record whole: its characters go in one run.
      const uint8_t* from = reinterpret_cast<const uint8_t*>(text.data()) + done;
      if (wide) {
        uint8_t* to = out.Take(2 * count);
        for (size_t i = 0; i < count; ++i) ByteBuffer::Store16(to + 2 * i, page[from[i]]);
      } else {
        uint8_t* to = out.Take(count);
        for (size_t i = 0; i < count; ++i) to[i] = uint8_t(page[from[i]]);
      }
      done += count;
    }
  }
  rec.End();

  rec.Begin(biff::kExtSst);
  out.U16(uint16_t(per_bucket));
  for (const Bucket& b : buckets) {
    out.U32(b.stream_offset);
    out.U16(b.record_offset);
    out.U16(0);
  }
  rec.End();
}

}  // namespace wb
