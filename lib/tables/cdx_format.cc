/*
 * Reads a compound index file through a page reader. ParseCdx checks the file header, walks the
 * tag directory's tree, then reads each tag's header and walks that tag's tree, keeping per tag
 * only the offsets of its pages and of its leaves in key order. One page bitmap is shared by every
 * walk of a parse, so no page can belong to two trees or headers. These checks let TagRecords and
 * TagKeys later decode leaves straight from the kept offsets; both go through ForEachLeafEntry,
 * which unpacks the bit-packed entries and finds each entry's key bytes. Faults are gathered as
 * text and become a Corruption status at the public entry points.
 */
#include "tables/cdx_format.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tables/bytes.h"
#include "tables/sub_codes.h"

namespace tables {
namespace {

namespace L = cdx_layout;
// Bounds the recursion of Walker::Walk, each of whose levels holds a 512-byte page on the stack.
constexpr int kMaxDepth = 32;
constexpr uint16_t kLeaf = L::kLeafNode;

std::string At(uint32_t offset) {
  return " at offset " + std::to_string(offset);
}

// A tree page must lie past the directory's two header pages, on a page boundary and wholly inside
// the file: with size 2048, offsets 1024 and 1536 pass, while 2048 and 1000 do not.
bool PageInside(uint64_t size, uint32_t offset) {
  return offset >= L::kTagHeaderSize && offset % kCdxPage == 0 &&
         uint64_t(offset) + kCdxPage <= size;
}

const char kUnreadable[] = "the index file could not be read";

// One decoded leaf: entry layout read from its header.
struct LeafLayout {
  uint32_t count, rec_mask;
  int rbits, dbits, tbits, entry_size;
  uint32_t dup_mask, trail_mask;
};

std::string ReadLeafLayout(const uint8_t* page, int key_length, LeafLayout& l) {
  l.count = GetLe16(page + L::kNodeCount);
  l.rec_mask = GetLe32(page + L::kLeafRecordMask);
  l.dup_mask = page[L::kLeafDupMask];
  l.trail_mask = page[L::kLeafTrailMask];
  l.rbits = page[L::kLeafRecordBits];
  l.dbits = page[L::kLeafDupBits];
  l.tbits = page[L::kLeafTrailBits];
  l.entry_size = page[L::kLeafEntrySize];
  // An empty leaf is accepted whatever its widths, since no entry is decoded from it.
  if (l.count == 0) return {};
  // At most 8 bytes, so an entry fits the 64-bit word ForEachLeafEntry assembles; the record field
  // needs 1 to 32 bits to give a 32-bit number.
  if (l.entry_size < 1 || l.entry_size > 8) return "leaf entry size out of range";
  if (l.rbits + l.dbits + l.tbits > 8 * l.entry_size || l.rbits > 32 || l.rbits == 0)
    return "leaf bit widths do not fit the entry size";
  // The count masks are a byte each in the leaf header: wider counts cannot be.
  if (l.dbits > 8 || l.tbits > 8) return "leaf bit widths out of range";
  // Entries start at byte 24: 20 entries of 6 bytes end at 144, inside the page, and the key bytes
  // fill downward from the page's end.
  if (L::kLeafEntries + uint64_t(l.count) * l.entry_size > kCdxPage)
    return "leaf entries overflow the page";
  (void)key_length;
  return {};
}

// A mask of the lowest `bits` bits, built without a shift by 64 or more. Any width
// comes here: those of an empty leaf are not checked, it has no entry to use them.
uint64_t LowBits(int bits) {
  if (bits <= 0) return 0;
  // For example, 10 bits give ~0 >> 54 = 0x3FF.
  return bits >= 64 ? ~0ull : ~0ull >> (64 - bits);
}

// Walks every entry of a leaf; fn(recno, dup, trail, stored bytes pointer, stored count).
template <class Fn>
std::string ForEachLeafEntry(const uint8_t* page, int key_length, Fn fn) {
  LeafLayout l;
  if (auto why = ReadLeafLayout(page, key_length, l); !why.empty()) return why;
  // p is where the previous entry's key bytes begin: the first entry's bytes are the page's last
  // ones, and each next entry's come just below.
  uint32_t p = kCdxPage;
  const uint32_t entries_end = uint32_t(L::kLeafEntries) + l.count * uint32_t(l.entry_size);
  // The masks are computed from the bit widths; the mask bytes of the leaf header are not used
  // here.
  const uint64_t rec_mask = LowBits(l.rbits);
  const uint64_t dup_mask = LowBits(l.dbits);
  const uint64_t trail_mask = LowBits(l.tbits);
  for (uint32_t i = 0; i < l.count; ++i) {
    uint64_t v = 0;
    const uint8_t* e = page + L::kLeafEntries + i * uint32_t(l.entry_size);
    // Entry bytes are little-endian (the last byte goes in first, so e[0] ends lowest). From the
    // lowest bit up come the record number, the duplicate count and the trailing count.
    for (int k = l.entry_size - 1; k >= 0; --k) v = (v << 8) | e[k];
    uint32_t recno = uint32_t(v & rec_mask);
    int dup = int((v >> l.rbits) & dup_mask);
    int trail = int((v >> (l.rbits + l.dbits)) & trail_mask);
    // Example: with key length 10, dup 3 and trail 2, the entry stores 5 bytes; 3 come from the
    // previous key and 2 are padding.
    if (dup + trail > key_length) return "leaf entry compresses more than the key length";
    uint32_t stored = uint32_t(key_length - dup - trail);
    // The key bytes must stay above entries_end, where the last entry ends.
    if (p < entries_end + stored) return "leaf key bytes overlap its entries";
    p -= stored;
    fn(recno, dup, trail, page + p, stored);
  }
  return {};
}

// Walks a tree depth first, one page buffer per level (the depth is bounded).
struct Walker {
  const CdxFile& file;
  int key_length;
  // Shared by every walk of one parse, so a page reached twice, from one tree or from two, is
  // reported.
  std::vector<bool>& seen;  // per page of the file
  CdxTag* tag;

  std::string Walk(uint32_t offset, int depth) {
    if (depth > kMaxDepth) return "index tree too deep" + At(offset);
    if (!PageInside(file.size, offset)) return "page pointer out of range" + At(offset);
    uint32_t index = offset / kCdxPage;
    if (seen[index]) return "page visited twice (a loop)" + At(offset);
    seen[index] = true;
    // Pages are listed in visit order, each parent before its children.
    tag->tree_pages.push_back(offset);
    uint8_t page[kCdxPage];
    if (!file.read(offset, page)) return kUnreadable + At(offset);
    uint16_t attr = uint16_t(GetLe16(page + L::kNodeAttributes));
    uint32_t count = GetLe16(page + L::kNodeCount);
    if (attr & kLeaf) {
      auto why =
          ForEachLeafEntry(page, key_length, [](uint32_t, int, int, const uint8_t*, uint32_t) {});
      if (!why.empty()) return why + At(offset);
      // Children are walked first to last, so leaves are appended in key order across the tree.
      tag->leaves.push_back(offset);
      return {};
    }
    // An interior entry is the full key plus its big-endian record and child words; a node must
    // hold at least one entry, and all its entries must fit the page.
    uint32_t entry = uint32_t(key_length) + L::kInteriorEntryExtra;
    if (count == 0 || L::kInteriorEntries + uint64_t(count) * entry > kCdxPage)
      return "interior node key count out of range" + At(offset);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t child =
          GetBe32(page + L::kInteriorEntries + i * entry + key_length + L::kInteriorChild);
      // The first fault found below ends the whole walk.
      if (auto why = Walk(child, depth + 1); !why.empty()) return why;
    }
    return {};
  }
};

std::string ParseHeaderPage(const CdxFile& file, uint32_t offset, CdxTag& t) {
  // A tag header is two pages: it must start on a page boundary, with both pages in the file.
  if (offset % kCdxPage != 0 || uint64_t(offset) + L::kTagHeaderSize > file.size)
    return "tag header out of range" + At(offset);
  uint8_t h[L::kTagHeaderSize];
  if (!file.read(offset, h) || !file.read(offset + kCdxPage, h + kCdxPage))
    return kUnreadable + At(offset);
  t.header_offset = offset;
  t.root = GetLe32(h + L::kTagRoot);
  t.key_length = int(GetLe16(h + L::kTagKeyLength));
  t.options = h[L::kTagOptions];
  // The key length must be 1 to kMaxKeyLength (240) bytes.
  if (t.key_length < 1 || t.key_length > L::kMaxKeyLength)
    return "key length out of range" + At(offset);
  uint32_t key_len = GetLe16(h + L::kTagKeyTextLength);
  uint32_t for_len = GetLe16(h + L::kTagForLength);
  // Both stored lengths count the ending zero and both texts lie in the header's second page, so
  // together they must fit its 512 bytes.
  if (key_len > kCdxPage || key_len + for_len > kCdxPage)
    return "expression lengths out of range" + At(offset);
  const char* pool = reinterpret_cast<const char*>(h + L::kTagExpressions);
  // strnlen keeps the text within its stored length even when no zero ends it.
  t.key_text.assign(pool, strnlen(pool, key_len));
  // A stored condition length of 0 or 1 means no condition. The condition starts right after the
  // key text's zero and runs to its own zero or the page's end.
  if (for_len > 1 && key_len < kCdxPage)
    t.for_text.assign(pool + key_len, strnlen(pool + key_len, kCdxPage - key_len));
  return {};
}

void Mark(std::vector<bool>& seen, uint32_t offset) {
  seen[offset / kCdxPage] = true;
  seen[offset / kCdxPage + 1] = true;
}

// The readers below say what is wrong as text while they walk; the public functions at
// the end give it as the corruption status.
xb::Status StatusOf(std::string why) {
  return why.empty() ? xb::Status() : Corruption(std::move(why));
}

std::string TagKeysText(const CdxFile& file, const CdxTag& tag, uint8_t pad,
                        std::vector<KeyEntry>& out);

std::string ParseCdxText(uint64_t size, CdxPageReader read, CdxFile& out,
                         const std::vector<std::string>& unwalked) {
  out = CdxFile{};
  out.size = size;
  out.read = std::move(read);
  // The file must hold at least the directory header and one tree page, 1536 bytes.
  if (size < L::kTagHeaderSize + kCdxPage) return "the index file is shorter than its header";
  if (size % kCdxPage) return "the index file size is not a multiple of 512";
  // Offsets are 32-bit: pages past 4 GiB cannot be pointed to.
  const uint64_t pages = std::min<uint64_t>(size, uint64_t(1) << 32) / kCdxPage;
  CdxTag dir;
  if (auto why = ParseHeaderPage(out, 0, dir); !why.empty()) return why;
  // The directory's keys are the 10-byte tag names.
  if (dir.key_length != kTagNameLength) return "the tag directory's key length is not 10";
  std::vector<bool> seen(size_t(pages) + 1, false);
  Mark(seen, 0);
  Walker w{out, kTagNameLength, seen, &dir};
  if (auto why = w.Walk(dir.root, 0); !why.empty()) return "tag directory: " + why;
  std::vector<KeyEntry> names;
  // In the directory's leaves, each key is a tag name padded with blanks and its record number is
  // the offset of that tag's header.
  if (auto why = TagKeysText(out, dir, ' ', names); !why.empty()) return "tag directory: " + why;
  for (const auto& n : names) {
    CdxTag t;
    std::string name = n.key;
    while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
    if (auto why = ParseHeaderPage(out, n.recno, t); !why.empty())
      return "tag " + name + ": " + why;
    // A header must lie past the directory's header, on pages no earlier tree or header has taken;
    // once marked, its pages are refused to the trees walked later.
    if (n.recno < L::kTagHeaderSize || seen[n.recno / kCdxPage] || seen[n.recno / kCdxPage + 1])
      return "tag " + name + ": header overlaps another page" + At(n.recno);
    Mark(seen, n.recno);
    t.name = name;
    // A tag about to be replaced keeps empty page lists, and its tree is neither checked nor
    // marked.
    if (std::find(unwalked.begin(), unwalked.end(), name) != unwalked.end()) {
      out.tags.push_back(std::move(t));
      continue;
    }
    Walker tw{out, t.key_length, seen, &t};
    if (auto why = tw.Walk(t.root, 0); !why.empty()) return "tag " + name + ": " + why;
    out.tags.push_back(std::move(t));
  }
  // The directory gives tags in name order; sorting puts them in the order of their header
  // offsets.
  std::sort(out.tags.begin(), out.tags.end(),
            [](const CdxTag& a, const CdxTag& b) { return a.header_offset < b.header_offset; });
  return {};
}

}  // namespace

xb::Status ParseCdx(uint64_t size, CdxPageReader read, CdxFile& out,
                    const std::vector<std::string>& unwalked) {
  return StatusOf(ParseCdxText(size, std::move(read), out, unwalked));
}

xb::Status ParseCdx(std::vector<uint8_t> bytes, CdxFile& out,
                    const std::vector<std::string>& unwalked) {
  // The image is shared with the reader kept in out.read, so it outlives this call for as long as
  // that reader is held.
  auto image = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  const uint64_t size = image->size();
  return ParseCdx(
      size,
      [image](uint64_t offset, uint8_t* page) {
        // Refuses a page that reaches past the image's end, as CdxPageReader requires.
        if (offset + kCdxPage > image->size()) return false;
        std::memcpy(page, image->data() + offset, kCdxPage);
        return true;
      },
      out, unwalked);
}

namespace {

std::string TagRecordsText(const CdxFile& file, const CdxTag& tag, uint32_t max_recno,
                           const std::function<void(uint32_t)>& each) {
  uint8_t page[kCdxPage];
  for (uint32_t leaf : tag.leaves) {
    if (!file.read(leaf, page)) return kUnreadable + At(leaf);
    std::string bad;
    auto why = ForEachLeafEntry(
        page, tag.key_length, [&](uint32_t recno, int, int, const uint8_t*, uint32_t) {
          // Only the first out-of-range number (0 or above max_recno) is noted. The rest of that
          // leaf is still handed to each, and the error is returned once the leaf is done.
          if ((recno == 0 || recno > max_recno) && bad.empty())
            bad = "record number " + std::to_string(recno) + " beyond the table" + At(leaf);
          each(recno);
        });
    // A layout fault of the leaf is reported ahead of an out-of-range number.
    if (!why.empty()) return why + At(leaf);
    if (!bad.empty()) return "tag " + tag.name + ": " + bad;
  }
  return {};
}

std::string TagKeysText(const CdxFile& file, const CdxTag& tag, uint8_t pad,
                        std::vector<KeyEntry>& out) {
  out.clear();
  // prev starts as a key of pad bytes, so a first entry's duplicate bytes are padding. It carries
  // over from one leaf to the next and always has key_length bytes, so the dup prefix is always
  // there.
  std::string prev(size_t(tag.key_length), char(pad));
  uint8_t page[kCdxPage];
  for (uint32_t leaf : tag.leaves) {
    if (!file.read(leaf, page)) return kUnreadable + At(leaf);
    auto why = ForEachLeafEntry(
        page, tag.key_length,
        [&](uint32_t recno, int dup, int trail, const uint8_t* stored, uint32_t n) {
          // Example with key length 8: prev "SMITH   ", dup 3, stored "ALL" and trail 2 give "SMI"
          // + "ALL" + two pads = "SMIALL  ".
          std::string key = prev.substr(0, size_t(dup));
          key.append(reinterpret_cast<const char*>(stored), n);
          key.append(size_t(trail), char(pad));
          out.push_back({key, recno});
          prev = std::move(key);
        });
    if (!why.empty()) return why + At(leaf);
  }
  return {};
}

}  // namespace

xb::Status TagRecords(const CdxFile& file, const CdxTag& tag, uint32_t max_recno,
                      const std::function<void(uint32_t recno)>& each) {
  return StatusOf(TagRecordsText(file, tag, max_recno, each));
}

xb::Status TagRecords(const CdxFile& file, const CdxTag& tag, uint32_t max_recno,
                      std::vector<uint32_t>& out) {
  // On a corruption, out holds the numbers handed out before the error.
  out.clear();
  return TagRecords(file, tag, max_recno, [&out](uint32_t recno) { out.push_back(recno); });
}

xb::Status TagKeys(const CdxFile& file, const CdxTag& tag, uint8_t pad,
                   std::vector<KeyEntry>& out) {
  return StatusOf(TagKeysText(file, tag, pad, out));
}

uint8_t PadForKey(const std::string& key_text, const std::vector<FieldInfo>& fields) {
  std::string e;
  // Blanks are removed and ASCII lower-case letters are raised, so " name" is compared with the
  // field names as "NAME".
  for (char c : key_text)
    if (c != ' ') e += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (const auto& f : fields)
    if (f.name == e) return std::strchr("NFBIYDT", f.type) ? 0x00 : ' ';
  return ' ';
}

std::string NumberKey(double v) {
  if (v == 0) v = 0;  // -0.0 sorts as 0
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // Negative values get every bit flipped and the others get the sign bit set, so the bytes
  // compare in numeric order: 1.0 (0x3FF0000000000000) becomes 0xBFF0000000000000, -1.0 becomes
  // 0x400FFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
  bits = (bits >> 63) ? ~bits : (bits | (1ull << 63));
  std::string out(8, '\0');
  // Bytes are written most significant first, so a byte-by-byte comparison sees the high bits
  // first.
  for (int i = 0; i < 8; ++i) out[size_t(i)] = char(bits >> (56 - 8 * i));
  return out;
}

}  // namespace tables
