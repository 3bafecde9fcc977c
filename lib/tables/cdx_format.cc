#include "tables/cdx_format.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "tables/bytes.h"

namespace tables {
namespace {

namespace L = cdx_layout;
constexpr uint32_t kNone = L::kNoPage;
constexpr int kMaxDepth = 32;
constexpr uint16_t kRoot = L::kRootNode;
constexpr uint16_t kLeaf = L::kLeafNode;

std::string At(uint32_t offset) {
  return " at offset " + std::to_string(offset);
}

bool PageInside(const std::vector<uint8_t>& b, uint32_t offset) {
  return offset >= L::kTagHeaderSize && offset % kCdxPage == 0 &&
         uint64_t(offset) + kCdxPage <= b.size();
}

// The child page word of entry i of an interior node (big-endian).
template <class Byte>
Byte* ChildWord(Byte* page, uint32_t i, int key_length) {
  const uint32_t entry = uint32_t(key_length) + L::kInteriorEntryExtra;
  return page + L::kInteriorEntries + i * entry + uint32_t(key_length) + L::kInteriorChild;
}

// Moves a node's sibling pointers and, in an interior node, its child pointers by shift.
void MoveNodePointers(uint8_t* page, int key_length, uint32_t shift) {
  for (size_t side : {L::kNodeLeft, L::kNodeRight}) {
    uint32_t s = GetLe32(page + side);
    if (s != kNone) PutLe32(page + side, s + shift);
  }
  if (GetLe16(page + L::kNodeAttributes) & kLeaf) return;
  const uint32_t count = GetLe16(page + L::kNodeCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* child = ChildWord(page, i, key_length);
    PutBe32(child, GetBe32(child) + shift);
  }
}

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
  if (l.count == 0) return {};
  if (l.entry_size < 1 || l.entry_size > 8) return "leaf entry size out of range";
  if (l.rbits + l.dbits + l.tbits > 8 * l.entry_size || l.rbits > 32 || l.rbits == 0)
    return "leaf bit widths do not fit the entry size";
  // The count masks are a byte each in the leaf header: wider counts cannot be.
  if (l.dbits > 8 || l.tbits > 8) return "leaf bit widths out of range";
  if (L::kLeafEntries + uint64_t(l.count) * l.entry_size > kCdxPage)
    return "leaf entries overflow the page";
  (void)key_length;
  return {};
}

// A mask of the lowest `bits` bits, built without a shift by 64 or more. Any width
// comes here: those of an empty leaf are not checked, it has no entry to use them.
uint64_t LowBits(int bits) {
  if (bits <= 0) return 0;
  return bits >= 64 ? ~0ull : ~0ull >> (64 - bits);
}

// Walks every entry of a leaf; fn(recno, dup, trail, stored bytes pointer, stored count).
template <class Fn>
std::string ForEachLeafEntry(const uint8_t* page, int key_length, Fn fn) {
  LeafLayout l;
  if (auto why = ReadLeafLayout(page, key_length, l); !why.empty()) return why;
  uint32_t p = kCdxPage;
  const uint32_t entries_end = uint32_t(L::kLeafEntries) + l.count * uint32_t(l.entry_size);
  const uint64_t rec_mask = LowBits(l.rbits);
  const uint64_t dup_mask = LowBits(l.dbits);
  const uint64_t trail_mask = LowBits(l.tbits);
  for (uint32_t i = 0; i < l.count; ++i) {
    uint64_t v = 0;
    const uint8_t* e = page + L::kLeafEntries + i * uint32_t(l.entry_size);
    for (int k = l.entry_size - 1; k >= 0; --k) v = (v << 8) | e[k];
    uint32_t recno = uint32_t(v & rec_mask);
    int dup = int((v >> l.rbits) & dup_mask);
    int trail = int((v >> (l.rbits + l.dbits)) & trail_mask);
    if (dup + trail > key_length) return "leaf entry compresses more than the key length";
    uint32_t stored = uint32_t(key_length - dup - trail);
    if (p < entries_end + stored) return "leaf key bytes overlap its entries";
    p -= stored;
    fn(recno, dup, trail, page + p, stored);
  }
  return {};
}

struct Walker {
  const std::vector<uint8_t>& b;
  int key_length;
  std::vector<uint8_t> seen;  // per page
  CdxTag* tag;

  std::string Walk(uint32_t offset, int depth) {
    if (depth > kMaxDepth) return "index tree too deep" + At(offset);
    if (!PageInside(b, offset)) return "page pointer out of range" + At(offset);
    uint32_t index = offset / kCdxPage;
    if (seen[index]) return "page visited twice (a loop)" + At(offset);
    seen[index] = 1;
    tag->tree_pages.push_back(offset);
    const uint8_t* page = b.data() + offset;
    uint16_t attr = uint16_t(GetLe16(page + L::kNodeAttributes));
    uint32_t count = GetLe16(page + L::kNodeCount);
    if (attr & kLeaf) {
      auto why =
          ForEachLeafEntry(page, key_length, [](uint32_t, int, int, const uint8_t*, uint32_t) {});
      if (!why.empty()) return why + At(offset);
      tag->leaves.push_back(offset);
      return {};
    }
    uint32_t entry = uint32_t(key_length) + L::kInteriorEntryExtra;
    if (count == 0 || L::kInteriorEntries + uint64_t(count) * entry > kCdxPage)
      return "interior node key count out of range" + At(offset);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t child = GetBe32(ChildWord(page, i, key_length));
      if (auto why = Walk(child, depth + 1); !why.empty()) return why;
    }
    return {};
  }
};

std::string ParseHeaderPage(const std::vector<uint8_t>& b, uint32_t offset, CdxTag& t) {
  if (offset % kCdxPage != 0 || uint64_t(offset) + L::kTagHeaderSize > b.size())
    return "tag header out of range" + At(offset);
  const uint8_t* h = b.data() + offset;
  t.header_offset = offset;
  t.root = GetLe32(h + L::kTagRoot);
  t.key_length = int(GetLe16(h + L::kTagKeyLength));
  t.options = h[L::kTagOptions];
  if (t.key_length < 1 || t.key_length > L::kMaxKeyLength)
    return "key length out of range" + At(offset);
  uint32_t key_len = GetLe16(h + L::kTagKeyTextLength);
  uint32_t for_len = GetLe16(h + L::kTagForLength);
  if (key_len > kCdxPage || key_len + for_len > kCdxPage)
    return "expression lengths out of range" + At(offset);
  const char* pool = reinterpret_cast<const char*>(h + L::kTagExpressions);
  t.key_text.assign(pool, strnlen(pool, key_len));
  if (for_len > 1 && key_len < kCdxPage)
    t.for_text.assign(pool + key_len, strnlen(pool + key_len, kCdxPage - key_len));
  return {};
}

void Mark(std::vector<uint8_t>& seen, uint32_t offset) {
  seen[offset / kCdxPage] = 1;
  seen[offset / kCdxPage + 1] = 1;
}

}  // namespace

std::string ParseCdx(std::vector<uint8_t> bytes, CdxFile& out,
                     const std::vector<std::string>& unwalked) {
  out = CdxFile{};
  out.bytes = std::move(bytes);
  const auto& b = out.bytes;
  if (b.size() < L::kTagHeaderSize + kCdxPage) return "the index file is shorter than its header";
  if (b.size() % kCdxPage) return "the index file size is not a multiple of 512";
  CdxTag dir;
  if (auto why = ParseHeaderPage(b, 0, dir); !why.empty()) return why;
  if (dir.key_length != kTagNameLength) return "the tag directory's key length is not 10";
  std::vector<uint8_t> seen(b.size() / kCdxPage, 0);
  Mark(seen, 0);
  Walker w{b, kTagNameLength, seen, &dir};
  if (auto why = w.Walk(dir.root, 0); !why.empty()) return "tag directory: " + why;
  seen = w.seen;
  std::vector<KeyEntry> names;
  if (auto why = TagKeys(out, dir, ' ', names); !why.empty()) return "tag directory: " + why;
  for (const auto& n : names) {
    CdxTag t;
    std::string name = n.key;
    while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
    if (auto why = ParseHeaderPage(b, n.recno, t); !why.empty()) return "tag " + name + ": " + why;
    if (n.recno < L::kTagHeaderSize || seen[n.recno / kCdxPage] || seen[n.recno / kCdxPage + 1])
      return "tag " + name + ": header overlaps another page" + At(n.recno);
    Mark(seen, n.recno);
    t.name = name;
    if (std::find(unwalked.begin(), unwalked.end(), name) != unwalked.end()) {
      out.tags.push_back(std::move(t));
      continue;
    }
    Walker tw{b, t.key_length, seen, &t};
    if (auto why = tw.Walk(t.root, 0); !why.empty()) return "tag " + name + ": " + why;
    seen = std::move(tw.seen);
    out.tags.push_back(std::move(t));
  }
  std::sort(out.tags.begin(), out.tags.end(),
            [](const CdxTag& a, const CdxTag& b) { return a.header_offset < b.header_offset; });
  return {};
}

std::string TagRecords(const CdxFile& file, const CdxTag& tag, uint32_t max_recno,
                       std::vector<uint32_t>& out) {
  out.clear();
  for (uint32_t leaf : tag.leaves) {
    std::string bad;
    auto why = ForEachLeafEntry(file.bytes.data() + leaf, tag.key_length,
                                [&](uint32_t recno, int, int, const uint8_t*, uint32_t) {
                                  if ((recno == 0 || recno > max_recno) && bad.empty())
                                    bad = "record number " + std::to_string(recno) +
                                          " beyond the table" + At(leaf);
                                  out.push_back(recno);
                                });
    if (!why.empty()) return why + At(leaf);
    if (!bad.empty()) return "tag " + tag.name + ": " + bad;
  }
  return {};
}

std::string TagKeys(const CdxFile& file, const CdxTag& tag, uint8_t pad,
                    std::vector<KeyEntry>& out) {
  out.clear();
  std::string prev(size_t(tag.key_length), char(pad));
  for (uint32_t leaf : tag.leaves) {
    auto why = ForEachLeafEntry(
        file.bytes.data() + leaf, tag.key_length,
        [&](uint32_t recno, int dup, int trail, const uint8_t* stored, uint32_t n) {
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

uint8_t PadForKey(const std::string& key_text, const std::vector<FieldInfo>& fields) {
  std::string e;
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
  bits = (bits >> 63) ? ~bits : (bits | (1ull << 63));
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[size_t(i)] = char(bits >> (56 - 8 * i));
  return out;
}

// ---- Building -----------------------------------------------------------------------

namespace {

struct TreeBuilder {
  int key_length;
  uint8_t pad;
  uint32_t max_recno;
  std::vector<uint8_t>& image;  // pages appended here; offsets are image positions

  uint32_t NewPage() {
    uint32_t at = uint32_t(image.size());
    image.resize(image.size() + kCdxPage, 0);
    return at;
  }

  struct Child {
    uint32_t page;
    std::string last_key;
    uint32_t last_recno;
  };

  int Significant(const uint8_t* k) const {
    int n = key_length;
    while (n > 0 && k[n - 1] == pad) --n;
    return n;
  }

  // Packs sorted keys into leaves, left to right; returns the leaves.
  std::vector<Child> Leaves(const NewTag& tag) {
    const size_t count = tag.count;
    const int dbits = BitLength(uint64_t(key_length));
    const int tbits = dbits;
    const int rmin = std::max(1, BitLength(max_recno));
    const int entry_size = (rmin + dbits + tbits + 7) / 8;
    const int rbits = 8 * entry_size - dbits - tbits;
    std::vector<Child> leaves;
    uint32_t page = 0;
    uint32_t n = 0, key_end = kCdxPage;
    const uint8_t* prev = nullptr;
    int prev_sig = 0;
    auto finish = [&]() {
      uint8_t* p = image.data() + page;
      PutLe16(p + L::kNodeAttributes, kLeaf);
      PutLe16(p + L::kNodeCount, n);
      PutLe32(p + L::kNodeLeft, kNone);
      PutLe32(p + L::kNodeRight, kNone);
      PutLe16(p + L::kLeafFreeSpace,
              key_end - uint32_t(L::kLeafEntries) - n * uint32_t(entry_size));
      PutLe32(p + L::kLeafRecordMask, rbits >= 32 ? 0xFFFFFFFFu : ((1u << rbits) - 1));
      p[L::kLeafDupMask] = uint8_t((1u << dbits) - 1);
      p[L::kLeafTrailMask] = uint8_t((1u << tbits) - 1);
      p[L::kLeafRecordBits] = uint8_t(rbits);
      p[L::kLeafDupBits] = uint8_t(dbits);
      p[L::kLeafTrailBits] = uint8_t(tbits);
      p[L::kLeafEntrySize] = uint8_t(entry_size);
    };
    auto start = [&]() {
      page = NewPage();
      n = 0;
      key_end = kCdxPage;
      prev = nullptr;
      if (!leaves.empty()) {
        uint32_t left = leaves.back().page;
        PutLe32(image.data() + left + L::kNodeRight, page);
      }
    };
    start();
    uint32_t left_sibling = kNone;
    std::string prev_key(static_cast<size_t>(key_length), static_cast<char>(pad));
    uint32_t prev_recno = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* k;
      uint32_t recno;
      if (tag.keys) {
        k = tag.keys + i * size_t(key_length);
        recno = tag.recnos[i];
      } else {
        tag.next(&k, &recno);
      }
      int sig = Significant(k);
      int dup = 0;
      if (prev) {
        int limit = std::min(sig, prev_sig);
        while (dup < limit && prev[dup] == k[dup]) ++dup;
      }
      uint32_t stored = uint32_t(sig - dup);
      if (L::kLeafEntries + (n + 1) * uint32_t(entry_size) + (kCdxPage - key_end) + stored >
          kCdxPage) {
        finish();
        PutLe32(image.data() + page + L::kNodeLeft, left_sibling);
        left_sibling = page;
        leaves.push_back({page, prev_key, prev_recno});
        start();
        dup = 0;
        stored = uint32_t(sig);
      }
      int trail = key_length - sig;
      uint64_t v =
          uint64_t(recno) | (uint64_t(dup) << rbits) | (uint64_t(trail) << (rbits + dbits));
      uint8_t* e = image.data() + page + L::kLeafEntries + n * uint32_t(entry_size);
      for (int b = 0; b < entry_size; ++b) e[b] = uint8_t(v >> (8 * b));
      key_end -= stored;
      std::memcpy(image.data() + page + key_end, k + dup, stored);
      ++n;
      // The key source may reuse its bytes: keep a copy for the next comparison.
      std::memcpy(prev_key.data(), k, size_t(key_length));
      prev = reinterpret_cast<const uint8_t*>(prev_key.data());
      prev_sig = sig;
      prev_recno = recno;
    }
    finish();
    PutLe32(image.data() + page + L::kNodeLeft, left_sibling);
    leaves.push_back({page, prev_key, prev_recno});
    return leaves;
  }

  std::vector<Child> Interior(const std::vector<Child>& children) {
    const uint32_t entry = uint32_t(key_length) + L::kInteriorEntryExtra;
    const size_t per_page = (kCdxPage - L::kInteriorEntries) / entry;
    std::vector<Child> level;
    uint32_t left = kNone;
    for (size_t i = 0; i < children.size(); i += per_page) {
      size_t end = std::min(children.size(), i + per_page);
      uint32_t page = NewPage();
      uint8_t* p = image.data() + page;
      PutLe16(p + L::kNodeAttributes, 0);
      PutLe16(p + L::kNodeCount, uint32_t(end - i));
      PutLe32(p + L::kNodeLeft, left);
      PutLe32(p + L::kNodeRight, kNone);
      if (left != kNone) PutLe32(image.data() + left + L::kNodeRight, page);
      for (size_t c = i; c < end; ++c) {
        uint8_t* e = p + L::kInteriorEntries + (c - i) * entry;
        std::memcpy(e, children[c].last_key.data(), size_t(key_length));
        PutBe32(e + key_length + L::kInteriorRecno, children[c].last_recno);
        PutBe32(e + key_length + L::kInteriorChild, children[c].page);
      }
      level.push_back({page, children[end - 1].last_key, children[end - 1].last_recno});
      left = page;
    }
    return level;
  }

  // Builds the whole tree and returns its root.
  uint32_t Build(const NewTag& tag) {
    std::vector<Child> level = Leaves(tag);
    while (level.size() > 1) level = Interior(level);
    uint8_t* root = image.data() + level[0].page;
    PutLe16(root + L::kNodeAttributes, GetLe16(root + L::kNodeAttributes) | kRoot);
    return level[0].page;
  }
};

void WriteHeader(uint8_t* h, uint32_t root, int key_length, uint8_t options,
                 const std::string& key_text, const std::string& for_text) {
  std::memset(h, 0, L::kTagHeaderSize);
  PutLe32(h + L::kTagRoot, root);
  PutLe16(h + L::kTagKeyLength, uint32_t(key_length));
  h[L::kTagOptions] = options;
  h[L::kTagSignature] = 1;
  uint32_t key_len = uint32_t(key_text.size()) + 1;
  uint32_t for_len = uint32_t(for_text.size()) + 1;
  PutLe16(h + L::kTagPoolLength, key_len);
  PutLe16(h + L::kTagForLength, for_len);
  PutLe16(h + L::kTagKeyTextLength, key_len);
  std::memcpy(h + L::kTagExpressions, key_text.data(), key_text.size());
  std::memcpy(h + L::kTagExpressions + key_len, for_text.data(), for_text.size());
}

// Copies a kept tag's header and tree into the image, moving every pointer.
uint32_t CopyTag(const CdxFile& old, const CdxTag& tag, std::vector<uint8_t>& image) {
  uint32_t header = uint32_t(image.size());
  image.insert(image.end(), old.bytes.begin() + tag.header_offset,
               old.bytes.begin() + tag.header_offset + L::kTagHeaderSize);
  std::unordered_map<uint32_t, uint32_t> moved;
  for (uint32_t p : tag.tree_pages) {
    moved[p] = uint32_t(image.size());
    image.insert(image.end(), old.bytes.begin() + p, old.bytes.begin() + p + kCdxPage);
  }
  auto map = [&](uint32_t p) {
    auto it = moved.find(p);
    return it == moved.end() ? kNone : it->second;
  };
  PutLe32(image.data() + header + L::kTagRoot, map(tag.root));
  PutLe32(image.data() + header + L::kTagFreeList, 0);
  for (uint32_t p : tag.tree_pages) {
    uint8_t* page = image.data() + moved[p];
    uint32_t l = GetLe32(page + L::kNodeLeft), r = GetLe32(page + L::kNodeRight);
    PutLe32(page + L::kNodeLeft, l == kNone ? kNone : map(l));
    PutLe32(page + L::kNodeRight, r == kNone ? kNone : map(r));
    if (!(GetLe16(page + L::kNodeAttributes) & kLeaf)) {
      uint32_t count = GetLe16(page + L::kNodeCount);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t* child = ChildWord(page, i, tag.key_length);
        PutBe32(child, map(GetBe32(child)));
      }
    }
  }
  return header;
}

}  // namespace

namespace {

// The pages of a tree in the order a parse visits them (the order CopyTag lays them out).
void TreeOrder(const std::vector<uint8_t>& b, uint32_t page, int key_length,
               std::vector<uint32_t>& out) {
  out.push_back(page);
  const uint8_t* p = b.data() + page;
  if (GetLe16(p + L::kNodeAttributes) & kLeaf) return;
  const uint32_t count = GetLe16(p + L::kNodeCount);
  for (uint32_t i = 0; i < count; ++i)
    TreeOrder(b, GetBe32(ChildWord(p, i, key_length)), key_length, out);
}

// A new tag's header and tree appended to the image.
uint32_t AppendNewTag(const NewTag& add, std::vector<uint8_t>& image) {
  uint32_t header = uint32_t(image.size());
  image.resize(image.size() + L::kTagHeaderSize, 0);
  TreeBuilder tb{add.key_length, add.pad, add.max_recno, image};
  uint32_t root = tb.Build(add);
  const uint8_t options =
      L::kOptionCompact | L::kOptionCompound | (add.unique ? L::kOptionUnique : 0);
  WriteHeader(image.data() + header, root, add.key_length, options, add.key_text, "");
  return header;
}

// Moves every pointer of the tags whose headers are at `headers` by `shift` bytes.
void MoveTags(std::vector<uint8_t>& b, const std::vector<uint32_t>& headers, uint32_t shift) {
  for (uint32_t h : headers) {
    const uint32_t root = GetLe32(b.data() + h + L::kTagRoot);
    const int key_length = int(GetLe16(b.data() + h + L::kTagKeyLength));
    std::vector<uint32_t> pages;
    TreeOrder(b, root, key_length, pages);
    for (uint32_t p : pages) {
      uint8_t* page = b.data() + p;
      MoveNodePointers(page, key_length, shift);
    }
    PutLe32(b.data() + h + L::kTagRoot, root + shift);
  }
}

}  // namespace

std::vector<uint8_t> BuildCdx(const CdxFile* old, const std::vector<size_t>& keep,
                              const NewTag& add) {
  std::vector<const NewTag*> adds;
  if (!add.name.empty()) adds.push_back(&add);
  return BuildCdx(old, keep, adds);
}

std::vector<uint8_t> BuildCdx(const CdxFile* old, const std::vector<size_t>& keep,
                              const std::vector<const NewTag*>& adds) {
  // The directory sits right after the file header; its size depends on the offsets it
  // holds, so it is sized first and the tags laid out behind it. The tags come first
  // (built once) at offset 0 of their own image and are moved behind the directory.
  struct Named {
    std::string name;
    uint32_t header;
  };
  std::vector<uint8_t> tags_image;
  std::vector<Named> named;
  for (size_t k : keep) {
    const CdxTag& t = old->tags[k];
    named.push_back({t.name, CopyTag(*old, t, tags_image)});
  }
  // The new tags are built apart, two at a time (each reads only its own keys), then
  // laid out: an earlier one as a later rewrite copies it, the last one as built.
  std::vector<CdxFile> built(adds.size());
  std::atomic<size_t> next{0};
  auto build = [&] {
    for (size_t i; (i = next++) < adds.size();) AppendNewTag(*adds[i], built[i].bytes);
  };
  if (adds.size() > 1 && std::thread::hardware_concurrency() > 1) {
    std::thread helper(build);
    build();
    helper.join();
  } else {
    build();
  }
  for (size_t i = 0; i < adds.size(); ++i) {
    CdxTag tag;
    tag.root = GetLe32(built[i].bytes.data() + L::kTagRoot);
    tag.key_length = adds[i]->key_length;
    uint32_t header;
    if (i + 1 < adds.size()) {
      TreeOrder(built[i].bytes, tag.root, tag.key_length, tag.tree_pages);
      header = CopyTag(built[i], tag, tags_image);
    } else {
      header = uint32_t(tags_image.size());
      MoveTags(built[i].bytes, {0}, header);
      tags_image.insert(tags_image.end(), built[i].bytes.begin(), built[i].bytes.end());
    }
    built[i] = CdxFile{};
    named.push_back({adds[i]->name, header});
  }
  std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
    return a.name != b.name ? a.name < b.name : a.header < b.header;
  });
  size_t dir_pages = 1;
  for (;;) {
    const uint32_t base = L::kTagHeaderSize, shift = uint32_t(base + dir_pages * kCdxPage);
    std::string keys;
    std::vector<uint32_t> recnos;
    uint32_t max_offset = 1;
    for (const auto& n : named) {
      std::string k = n.name.substr(0, kTagNameLength);
      k.resize(kTagNameLength, ' ');
      keys += k;
      recnos.push_back(n.header + shift);
      max_offset = std::max(max_offset, n.header + shift);
    }
    std::vector<uint8_t> dir;
    TreeBuilder db{kTagNameLength, ' ', max_offset, dir};
    NewTag directory;
    directory.keys = reinterpret_cast<const uint8_t*>(keys.data());
    directory.recnos = recnos.data();
    directory.count = recnos.size();
    uint32_t root = db.Build(directory);
    if (dir.size() > dir_pages * kCdxPage) {
      dir_pages = dir.size() / kCdxPage;
      continue;
    }
    // Move the directory's own pointers to where it lands (right after the header).
    for (size_t p = 0; p < dir.size(); p += kCdxPage)
      MoveNodePointers(dir.data() + p, kTagNameLength, base);
    std::vector<uint8_t> image(shift, 0);
    std::copy(dir.begin(), dir.end(), image.begin() + base);
    // Unused directory pages (when it shrank) stay as empty leaves nobody points to.
    WriteHeader(image.data(), root + base, kTagNameLength,
                L::kOptionDirectory | L::kOptionCompound | L::kOptionCompact, "", "");
    std::vector<uint32_t> headers;
    for (const auto& n : named) headers.push_back(n.header);
    MoveTags(tags_image, headers, shift);
    image.insert(image.end(), tags_image.begin(), tags_image.end());
    return image;
  }
}

}  // namespace tables
