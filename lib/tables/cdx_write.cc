// Writing compound index files page by page, in one reading of each new tag's keys:
// every node goes to the next free page as soon as it is complete, after its children,
// so that no page's place depends on the keys still to come. Memory: two page buffers
// per tree level and one write-back window, whatever the number of keys.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"
#include "tables/bytes.h"
#include "tables/cdx_format.h"
#include "tables/key_bytes.h"

namespace tables {
namespace {

namespace L = cdx_layout;
constexpr uint32_t kNone = L::kNoPage;
constexpr uint16_t kRoot = L::kRootNode;
constexpr uint16_t kLeaf = L::kLeafNode;
constexpr size_t kWindowBytes = size_t(256) << 10;

// Gathers writes to neighbouring offsets into larger ones. A write behind the window
// (a page whose place was skipped, filled in later) goes straight to the file.
class WriteWindow {
 public:
  explicit WriteWindow(const CdxWriter& write) : write_(write) {}
  ~WriteWindow() { Flush(); }

  int Put(uint64_t offset, const uint8_t* data, size_t n) {
    if (error_) return error_;
    if (!buffer_.empty() && offset >= base_ && offset + n <= base_ + kWindowBytes) {
      const size_t at = size_t(offset - base_);
      if (buffer_.size() < at + n) buffer_.resize(at + n, 0);
      std::memcpy(buffer_.data() + at, data, n);
      return platform::kOk;
    }
    if (!buffer_.empty() && offset < base_) return error_ = write_(offset, data, n);
    if (Flush()) return error_;
    base_ = offset;
    buffer_.assign(data, data + n);
    return platform::kOk;
  }

  int Flush() {
    if (!error_ && !buffer_.empty()) error_ = write_(base_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return error_;
  }

 private:
  const CdxWriter& write_;
  uint64_t base_ = 0;
  std::vector<uint8_t> buffer_;
  int error_ = platform::kOk;
};

// Packs sorted keys into leaves left to right; Finish hands out the last (maybe empty).
class LeafPacker {
 public:
  using Done = std::function<void(uint8_t* page, const uint8_t* last_key, uint32_t last_recno)>;

  LeafPacker(int key_length, uint8_t pad, uint32_t max_recno, Done done)
      : key_length_(key_length),
        pad_(pad),
        prev_key_(size_t(key_length), pad),
        done_(std::move(done)) {
    dbits_ = BitLength(uint64_t(key_length));
    tbits_ = dbits_;
    const int rmin = std::max(1, BitLength(max_recno));
    entry_size_ = (rmin + dbits_ + tbits_ + 7) / 8;
    rbits_ = 8 * entry_size_ - dbits_ - tbits_;
    // Record numbers are 32-bit: bits the entry has beyond that widen the counts (their
    // masks are a byte each, and 8 * 5 - 32 leaves 8 for both).
    while (rbits_ > 32) {
      --rbits_;
      ++(dbits_ <= tbits_ ? dbits_ : tbits_);
    }
    Start();
  }

  void Add(const uint8_t* k, uint32_t recno) {
    int sig = key_length_;
    while (sig > 0 && k[sig - 1] == pad_) --sig;
    int dup = 0;
    if (has_prev_)
      dup = int(CommonKeyBytes(reinterpret_cast<const uint8_t*>(prev_key_.data()), k,
                               size_t(std::min(sig, prev_sig_))));
    uint32_t stored = uint32_t(sig - dup);
    if (24 + (n_ + 1) * uint32_t(entry_size_) + (kCdxPage - key_end_) + stored > kCdxPage) {
      Emit();
      Start();
      dup = 0;
      stored = uint32_t(sig);
    }
    const int trail = key_length_ - sig;
    const uint64_t v =
        uint64_t(recno) | (uint64_t(dup) << rbits_) | (uint64_t(trail) << (rbits_ + dbits_));
    uint8_t* e = page_ + 24 + n_ * uint32_t(entry_size_);
    for (int b = 0; b < entry_size_; ++b) e[b] = uint8_t(v >> (8 * b));
    key_end_ -= stored;
    CopyKeyBytes(page_ + key_end_, k + dup, stored);
    ++n_;
    // The key source may reuse its bytes: keep a copy for the next comparison.
    CopyKeyBytes(reinterpret_cast<uint8_t*>(prev_key_.data()), k, size_t(key_length_));
    has_prev_ = true;
    prev_sig_ = sig;
    prev_recno_ = recno;
  }

  void Finish() { Emit(); }

 private:
  void Start() {
    std::memset(page_, 0, kCdxPage);
    n_ = 0;
    key_end_ = kCdxPage;
    has_prev_ = false;
  }

  void Emit() {
    uint8_t* p = page_;
    PutLe16(p + L::kNodeAttributes, kLeaf);
    PutLe16(p + L::kNodeCount, n_);
    PutLe32(p + L::kNodeLeft, kNone);
    PutLe32(p + L::kNodeRight, kNone);
    PutLe16(p + L::kLeafFreeSpace,
            key_end_ - uint32_t(L::kLeafEntries) - n_ * uint32_t(entry_size_));
    PutLe32(p + L::kLeafRecordMask, rbits_ >= 32 ? 0xFFFFFFFFu : ((1u << rbits_) - 1));
    p[L::kLeafDupMask] = uint8_t((1u << dbits_) - 1);
    p[L::kLeafTrailMask] = uint8_t((1u << tbits_) - 1);
    p[L::kLeafRecordBits] = uint8_t(rbits_);
    p[L::kLeafDupBits] = uint8_t(dbits_);
    p[L::kLeafTrailBits] = uint8_t(tbits_);
    p[L::kLeafEntrySize] = uint8_t(entry_size_);
    done_(page_, reinterpret_cast<const uint8_t*>(prev_key_.data()), prev_recno_);
  }

  int key_length_;
  uint8_t pad_;
  int dbits_, tbits_, rbits_, entry_size_;
  uint8_t page_[kCdxPage];
  uint32_t n_ = 0, key_end_ = kCdxPage;
  std::string prev_key_;  // the last key added (pad bytes before the first)
  bool has_prev_ = false;
  int prev_sig_ = 0;
  uint32_t prev_recno_ = 0;
  Done done_;
};

uint32_t InteriorPerPage(int key_length) {
  return (kCdxPage - 12) / (uint32_t(key_length) + 8);
}

// Writes a tree from its sorted keys in one reading, its pages from `first` on in the
// order they complete: each node right after its last child. A node placed is held back
// until the next node of its level is placed, which is its right neighbour; the last of
// each level has none, and the only node of the top level is the root.
class TreeWriter {
 public:
  TreeWriter(const NewTag& tag, uint64_t first, const CdxWriter& write)
      : tag_(tag),
        entry_(uint32_t(tag.key_length) + L::kInteriorEntryExtra),
        per_page_(InteriorPerPage(tag.key_length)),
        next_(first),
        window_(write),
        levels_(kMaxLevels) {}

  // Writes every page; the root's offset and the number of pages, or the first error.
  int Write(uint64_t* root, uint64_t* pages) {
    const uint64_t first = next_;
    LeafPacker packer(tag_.key_length, tag_.pad, tag_.max_recno,
                      [&](uint8_t* page, const uint8_t* last_key, uint32_t last_recno) {
                        Place(0, page, last_key, last_recno);
                      });
    if (!tag_.keys && tag_.rewind) tag_.rewind();
    const size_t length = size_t(tag_.key_length);
    for (size_t i = 0; i < tag_.count;) {
      const uint8_t* k;
      const uint32_t* recnos;
      size_t n = 1;
      uint32_t recno;
      if (tag_.keys) {
        k = tag_.keys + i * length;
        recnos = tag_.recnos + i;
        n = tag_.count - i;
      } else if (tag_.next_block) {
        n = std::min(tag_.next_block(&k, &recnos), tag_.count - i);
        if (n == 0) break;  // fewer keys than counted: the source's failure shows there
      } else {
        tag_.next(&k, &recno);
        recnos = &recno;
      }
      for (size_t j = 0; j < n; ++j) packer.Add(k + j * length, recnos[j]);
      i += n;
    }
    packer.Finish();  // the last leaf, empty when there were no keys
    for (size_t level = 0;; ++level) {
      Level& l = levels_[level];
      if (l.placed == 1) {  // the only node of its level, the top one
        PutLe16(l.held, GetLe16(l.held) | kRoot);
        Release(l);
        *root = l.held_at;
        break;
      }
      Release(l);  // the last of its level
      if (levels_[level + 1].n) CompleteInterior(level + 1);
    }
    *pages = (next_ - first) / kCdxPage;
    return window_.Flush();
  }

 private:
  // More than a tree of 2^32 keys with two entries per interior node needs.
  static constexpr size_t kMaxLevels = 40;
  struct Level {
    uint8_t page[kCdxPage] = {};  // the interior node being filled
    uint32_t n = 0;               // its entries
    uint8_t held[kCdxPage];       // the last node placed, not written yet
    uint64_t held_at = kNone;
    uint64_t placed = 0;  // nodes placed on this level
  };

  // The node `page` of `level` is complete: it takes the next page, its left neighbour
  // is written (now that its right one is known), and it becomes an entry of its parent.
  void Place(size_t level, const uint8_t* page, const uint8_t* last_key, uint32_t last_recno) {
    Level& l = levels_[level];
    const uint64_t at = next_;
    next_ += kCdxPage;
    uint64_t left = kNone;
    if (l.placed) {
      PutLe32(l.held + L::kNodeRight, uint32_t(at));
      Release(l);
      left = l.held_at;
    }
    std::memcpy(l.held, page, kCdxPage);
    PutLe32(l.held + L::kNodeLeft, uint32_t(left));
    PutLe32(l.held + L::kNodeRight, kNone);
    l.held_at = at;
    ++l.placed;
    Level& parent = levels_[level + 1];
    uint8_t* e = parent.page + L::kInteriorEntries + parent.n * entry_;
    std::memcpy(e, last_key, size_t(tag_.key_length));
    PutBe32(e + tag_.key_length, last_recno);
    PutBe32(e + tag_.key_length + L::kInteriorChild, uint32_t(at));
    if (++parent.n == per_page_) CompleteInterior(level + 1);
  }

  void CompleteInterior(size_t level) {
    Level& l = levels_[level];
    PutLe16(l.page + L::kNodeAttributes, 0);
    PutLe16(l.page + L::kNodeCount, l.n);
    uint8_t last[kCdxPage];
    std::memcpy(last, l.page + L::kInteriorEntries + (l.n - 1) * entry_, entry_);
    uint8_t page[kCdxPage];
    std::memcpy(page, l.page, kCdxPage);
    std::memset(l.page, 0, kCdxPage);
    l.n = 0;
    Place(level, page, last, GetBe32(last + tag_.key_length));
  }

  void Release(const Level& l) { window_.Put(l.held_at, l.held, kCdxPage); }

  const NewTag& tag_;
  const uint32_t entry_, per_page_;
  uint64_t next_;
  WriteWindow window_;
  std::vector<Level> levels_;
};

void TagHeader(uint8_t* h, uint32_t root, int key_length, uint8_t options,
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

// Copies a kept tag's header and tree to `header`, its pages right behind it in the order
// they had (a tag this writer wrote keeps its layout), moving every pointer.
int CopyTag(const CdxFile& old, const CdxTag& tag, uint64_t header, const CdxWriter& write) {
  std::vector<uint32_t> pages = tag.tree_pages;
  std::sort(pages.begin(), pages.end());
  const uint64_t first = header + L::kTagHeaderSize;
  auto map = [&](uint32_t p) {
    auto it = std::lower_bound(pages.begin(), pages.end(), p);
    return it == pages.end() || *it != p
               ? kNone
               : uint32_t(first + uint64_t(it - pages.begin()) * kCdxPage);
  };
  WriteWindow out(write);
  uint8_t h[L::kTagHeaderSize];
  if (!old.read(tag.header_offset, h) || !old.read(tag.header_offset + kCdxPage, h + kCdxPage))
    return platform::kReadFault;
  PutLe32(h + L::kTagRoot, map(tag.root));
  PutLe32(h + L::kTagFreeList, 0);
  if (int code = out.Put(header, h, sizeof h)) return code;
  const uint32_t entry = uint32_t(tag.key_length) + L::kInteriorEntryExtra;
  uint8_t page[kCdxPage];
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!old.read(pages[i], page)) return platform::kReadFault;
    uint32_t l = GetLe32(page + L::kNodeLeft), r = GetLe32(page + L::kNodeRight);
    PutLe32(page + L::kNodeLeft, l == kNone ? kNone : map(l));
    PutLe32(page + L::kNodeRight, r == kNone ? kNone : map(r));
    if (!(GetLe16(page + L::kNodeAttributes) & kLeaf)) {
      uint32_t count = GetLe16(page + L::kNodeCount);
      for (uint32_t c = 0; c < count; ++c) {
        uint8_t* child =
            page + L::kInteriorEntries + c * entry + tag.key_length + L::kInteriorChild;
        PutBe32(child, map(GetBe32(child)));
      }
    }
    if (int code = out.Put(first + i * uint64_t(kCdxPage), page, kCdxPage)) return code;
  }
  return out.Flush();
}

// An in-memory file for the directory and the image wrappers.
CdxWriter ImageWriter(std::vector<uint8_t>& image) {
  return [&image](uint64_t offset, const uint8_t* data, size_t n) {
    if (image.size() < offset + n) image.resize(size_t(offset + n), 0);
    std::memcpy(image.data() + offset, data, n);
    return platform::kOk;
  };
}

// The start of the file: its header (the directory tag's header, `base` bytes) and the
// directory's pages (the tag of tags: names in order, each pointing to its tag's header)
// behind it; `max_offset` sizes its record-number bits.
template <class Tags>
std::vector<uint8_t> DirectoryImage(const Tags& placed, uint64_t base, uint32_t max_offset) {
  auto named = placed;
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    return a.name != b.name ? a.name < b.name : a.header < b.header;
  });
  std::string keys;
  std::vector<uint32_t> recnos;
  for (const auto& n : named) {
    std::string k = n.name.substr(0, kTagNameLength);
    k.resize(kTagNameLength, ' ');
    keys += k;
    recnos.push_back(uint32_t(n.header));
  }
  NewTag directory;
  directory.key_length = kTagNameLength;
  directory.max_recno = max_offset;
  directory.keys = reinterpret_cast<const uint8_t*>(keys.data());
  directory.recnos = recnos.data();
  directory.count = recnos.size();
  std::vector<uint8_t> image;
  uint64_t root = 0, pages = 0;
  TreeWriter(directory, base, ImageWriter(image)).Write(&root, &pages);
  image.resize(base + pages * kCdxPage, 0);
  TagHeader(image.data(), uint32_t(root), kTagNameLength, 0xE0, "", "");
  return image;
}

}  // namespace

int WriteCdx(const CdxFile* old, const std::vector<size_t>& keep,
             const std::vector<const NewTag*>& adds, const CdxWriter& write, uint64_t* file_size) {
  // The tags go behind room for the directory, sized for the widest offsets it could
  // hold: each new tag's size is known only once it is written. The directory is written
  // last, into that room (pages it does not need stay zero, pointed to by nobody).
  struct Placed {
    std::string name;
    uint64_t header;
  };
  std::vector<Placed> placed;
  for (size_t k : keep) placed.push_back({old->tags[k].name, 0});
  for (const NewTag* add : adds) placed.push_back({add->name, 0});
  const uint64_t base = 2 * kCdxPage;
  const uint64_t room = DirectoryImage(placed, base, kNone).size();
  uint64_t end = room;
  size_t p = 0;
  for (size_t k : keep) {
    const CdxTag& t = old->tags[k];
    if (int code = CopyTag(*old, t, end, write)) return code;
    placed[p++].header = end;
    end += (2 + t.tree_pages.size()) * kCdxPage;
  }
  for (const NewTag* add : adds) {
    const uint64_t header = end;
    uint64_t root = 0, pages = 0;
    if (int code = TreeWriter(*add, header + L::kTagHeaderSize, write).Write(&root, &pages))
      return code;
    uint8_t h[L::kTagHeaderSize];
    TagHeader(h, uint32_t(root), add->key_length, uint8_t(0x60 | (add->unique ? 1 : 0)),
              add->key_text, "");
    if (int code = write(header, h, sizeof h)) return code;
    placed[p++].header = header;
    end = header + L::kTagHeaderSize + pages * kCdxPage;
  }
  uint64_t max_offset = 1;
  for (const Placed& t : placed) max_offset = std::max(max_offset, t.header);
  std::vector<uint8_t> head = DirectoryImage(placed, base, uint32_t(max_offset));
  head.resize(room, 0);
  if (int code = write(0, head.data(), head.size())) return code;
  if (file_size) *file_size = end;
  return platform::kOk;
}

std::vector<uint8_t> BuildCdx(const CdxFile* old, const std::vector<size_t>& keep,
                              const NewTag& add) {
  std::vector<const NewTag*> adds;
  if (!add.name.empty()) adds.push_back(&add);
  return BuildCdx(old, keep, adds);
}

std::vector<uint8_t> BuildCdx(const CdxFile* old, const std::vector<size_t>& keep,
                              const std::vector<const NewTag*>& adds) {
  std::vector<uint8_t> image;
  uint64_t size = 0;
  if (WriteCdx(old, keep, adds, ImageWriter(image), &size) != platform::kOk) return {};
  image.resize(size_t(size));
  return image;
}

}  // namespace tables
