// Writing compound index files page by page. A new tag's keys are read twice: first to
// count its leaves (which fixes the tree's shape and so every page's place), then to
// write each page as soon as it is complete. Memory: a page buffer per tree level and a
// write-back window per level, whatever the number of keys.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

// A tree's shape, fixed by its number of leaves: node counts per level (0 the leaves,
// the last the root), each interior node holding `per_page` children but the last of
// its level. Pages lie either in build order (the leaves, then each level above) or
// depth first (each node before its children), starting at `at`.
struct TreeShape {
  std::vector<uint64_t> counts;
  uint64_t per_page = 1;
  bool depth_first = false;
  uint64_t at = 0;

  TreeShape(uint64_t leaves, uint64_t per, bool pre, uint64_t first)
      : per_page(per), depth_first(pre), at(first) {
    counts.push_back(leaves);
    while (counts.back() > 1) counts.push_back((counts.back() + per_page - 1) / per_page);
  }
  size_t height() const { return counts.size(); }
  uint64_t pages() const {
    uint64_t n = 0;
    for (uint64_t c : counts) n += c;
    return n;
  }
  // The offset of node i of a level.
  uint64_t Offset(size_t level, uint64_t i) const {
    uint64_t index = 0;
    if (!depth_first) {
      for (size_t j = 0; j < level; ++j) index += counts[j];
      index += i;
    } else {
      // Before it: its ancestors, the nodes left of each ancestor, the nodes left of it,
      // and below its level every descendant of the nodes left of it.
      index = height() - 1 - level + i;
      uint64_t span = per_page;
      for (size_t m = level + 1; m < height(); ++m, span *= per_page) index += i / span;
      span = per_page;
      for (size_t j = level; j-- > 0; span *= per_page) index += i * span;
    }
    return at + index * kCdxPage;
  }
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
    if (has_prev_) {
      const int limit = std::min(sig, prev_sig_);
      while (dup < limit && prev_key_[size_t(dup)] == k[dup]) ++dup;
    }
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

// Feeds a tag's keys to fn(key, recno), from the arrays or the source.
template <class Fn>
void ForEachKey(const NewTag& tag, Fn fn) {
  if (!tag.keys && tag.rewind) tag.rewind();
  for (size_t i = 0; i < tag.count; ++i) {
    const uint8_t* k;
    uint32_t recno;
    if (tag.keys) {
      k = tag.keys + i * size_t(tag.key_length);
      recno = tag.recnos[i];
    } else {
      tag.next(&k, &recno);
    }
    fn(k, recno);
  }
}

// The number of leaves a tag's keys fill.
uint64_t CountLeaves(const NewTag& tag) {
  uint64_t leaves = 0;
  LeafPacker packer(tag.key_length, tag.pad, tag.max_recno,
                    [&](uint8_t*, const uint8_t*, uint32_t) { ++leaves; });
  ForEachKey(tag, [&](const uint8_t* k, uint32_t r) { packer.Add(k, r); });
  packer.Finish();
  return leaves;
}

// Writes a tree of the given shape from the tag's keys; false when the keys did not
// fill the leaves the shape was made for, or a write failed (error then set).
bool WriteTree(const NewTag& tag, const TreeShape& shape, const CdxWriter& write, int* error) {
  const size_t height = shape.height();
  const uint32_t entry = uint32_t(tag.key_length) + L::kInteriorEntryExtra;
  // Windows per level in build order (each level is one run of pages); one in depth
  // first order (children follow their parent).
  std::vector<std::unique_ptr<WriteWindow>> windows;
  for (size_t i = 0; i < (shape.depth_first ? 1 : height); ++i)
    windows.push_back(std::make_unique<WriteWindow>(write));
  struct Level {
    uint8_t page[kCdxPage];
    uint32_t n = 0;
    uint64_t index = 0;  // of the node being filled
  };
  std::vector<Level> levels(height);
  bool fits = true;
  auto put = [&](size_t level, uint64_t i, uint8_t* page) {
    PutLe32(page + L::kNodeLeft, i > 0 ? uint32_t(shape.Offset(level, i - 1)) : kNone);
    PutLe32(page + L::kNodeRight,
            i + 1 < shape.counts[level] ? uint32_t(shape.Offset(level, i + 1)) : kNone);
    if (level + 1 == height) PutLe16(page, GetLe16(page) | kRoot);
    const int code =
        windows[shape.depth_first ? 0 : level]->Put(shape.Offset(level, i), page, kCdxPage);
    if (code && !*error) *error = code;
  };
  // A finished node of `level` becomes an entry of its parent.
  std::function<void(size_t, const uint8_t*, uint32_t)> up;
  auto finish_interior = [&](size_t level) {
    Level& l = levels[level];
    PutLe16(l.page, 0);
    PutLe16(l.page + L::kNodeCount, l.n);
    const uint8_t* last = l.page + L::kInteriorEntries + (l.n - 1) * entry;
    uint8_t last_key[kCdxPage];
    std::memcpy(last_key, last, entry);
    put(level, l.index++, l.page);
    l.n = 0;
    std::memset(l.page, 0, kCdxPage);
    up(level, last_key, GetBe32(last_key + tag.key_length));
  };
  up = [&](size_t level, const uint8_t* key, uint32_t recno) {
    if (level + 1 >= height) return;
    Level& parent = levels[level + 1];
    if (parent.index >= shape.counts[level + 1]) {
      fits = false;
      return;
    }
    const uint64_t child = levels[level].index - 1;
    uint8_t* e = parent.page + L::kInteriorEntries + parent.n * entry;
    std::memcpy(e, key, size_t(tag.key_length));
    PutBe32(e + tag.key_length, recno);
    PutBe32(e + tag.key_length + L::kInteriorChild, uint32_t(shape.Offset(level, child)));
    if (++parent.n == shape.per_page) finish_interior(level + 1);
  };
  for (auto& l : levels) std::memset(l.page, 0, kCdxPage);
  LeafPacker packer(tag.key_length, tag.pad, tag.max_recno,
                    [&](uint8_t* page, const uint8_t* last_key, uint32_t last_recno) {
                      Level& l = levels[0];
                      if (l.index >= shape.counts[0]) {
                        fits = false;
                        return;
                      }
                      put(0, l.index++, page);
                      up(0, last_key, last_recno);
                    });
  ForEachKey(tag, [&](const uint8_t* k, uint32_t r) { packer.Add(k, r); });
  packer.Finish();
  for (size_t level = 1; level < height; ++level)
    if (levels[level].n) finish_interior(level);
  for (size_t level = 0; level < height; ++level)
    if (levels[level].index != shape.counts[level]) fits = false;
  for (auto& w : windows)
    if (int code = w->Flush(); code && !*error) *error = code;
  return fits && !*error;
}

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

// Copies a kept tag's header and tree to `header` (its pages right behind it, in the
// order the parse listed them), moving every pointer.
int CopyTag(const CdxFile& old, const CdxTag& tag, uint64_t header, const CdxWriter& write) {
  // Old page -> its index in tree_pages, for the pointers.
  std::vector<std::pair<uint32_t, uint32_t>> moved;
  moved.reserve(tag.tree_pages.size());
  for (size_t i = 0; i < tag.tree_pages.size(); ++i)
    moved.push_back({tag.tree_pages[i], uint32_t(i)});
  std::sort(moved.begin(), moved.end());
  const uint64_t first = header + L::kTagHeaderSize;
  auto map = [&](uint32_t p) {
    auto it = std::lower_bound(moved.begin(), moved.end(), std::make_pair(p, uint32_t(0)));
    return it == moved.end() || it->first != p ? kNone
                                               : uint32_t(first + uint64_t(it->second) * kCdxPage);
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
  for (size_t i = 0; i < tag.tree_pages.size(); ++i) {
    if (!old.read(tag.tree_pages[i], page)) return platform::kReadFault;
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

// Runs work(i) for i in 0..count-1, on two threads where there are two and more than
// one item; an exception of either thread (out of memory) comes out here.
template <class Work>
void ForEachOnTwoThreads(size_t count, Work work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failed;
  std::mutex failed_lock;
  auto run = [&] {
    try {
      for (size_t i; (i = next++) < count;) work(i);
    } catch (...) {
      std::lock_guard<std::mutex> hold(failed_lock);
      if (!failed) failed = std::current_exception();
      next = count;  // the other thread stops after its current item
    }
  };
  if (count > 1 && std::thread::hardware_concurrency() > 1) {
    std::thread helper(run);
    run();
    helper.join();
  } else {
    run();
  }
  if (failed) std::rethrow_exception(failed);
}

// An in-memory file for the directory and the image wrappers.
CdxWriter ImageWriter(std::vector<uint8_t>& image) {
  return [&image](uint64_t offset, const uint8_t* data, size_t n) {
    if (image.size() < offset + n) image.resize(size_t(offset + n), 0);
    std::memcpy(image.data() + offset, data, n);
    return platform::kOk;
  };
}

}  // namespace

int WriteCdx(const CdxFile* old, const std::vector<size_t>& keep,
             const std::vector<const NewTag*>& adds, const CdxWriter& write, uint64_t* file_size) {
  // Each tag's size first (a new tag's from its leaf count, counted on two threads where
  // there are two), then the directory, whose size depends on the offsets it holds; then
  // every page is written where it belongs.
  std::vector<uint64_t> leaves(adds.size());
  ForEachOnTwoThreads(adds.size(), [&](size_t i) { leaves[i] = CountLeaves(*adds[i]); });
  struct Placed {
    std::string name;
    uint64_t header;  // from the start of the tags
    uint64_t pages;   // header included
  };
  std::vector<Placed> placed;
  uint64_t end = 0;
  for (size_t k : keep) {
    const CdxTag& t = old->tags[k];
    placed.push_back({t.name, end, 2 + t.tree_pages.size()});
    end += placed.back().pages * kCdxPage;
  }
  for (size_t i = 0; i < adds.size(); ++i) {
    const TreeShape shape(leaves[i], InteriorPerPage(adds[i]->key_length), false, 0);
    placed.push_back({adds[i]->name, end, 2 + shape.pages()});
    end += placed.back().pages * kCdxPage;
  }
  std::vector<Placed> named = placed;
  std::sort(named.begin(), named.end(), [](const Placed& a, const Placed& b) {
    return a.name != b.name ? a.name < b.name : a.header < b.header;
  });
  const uint32_t base = 2 * kCdxPage;
  size_t dir_pages = 1;
  std::vector<uint8_t> head;
  for (;;) {
    const uint64_t shift = base + dir_pages * kCdxPage;
    std::string keys;
    std::vector<uint32_t> recnos;
    uint32_t max_offset = 1;
    for (const auto& n : named) {
      std::string k = n.name.substr(0, kTagNameLength);
      k.resize(kTagNameLength, ' ');
      keys += k;
      recnos.push_back(uint32_t(n.header + shift));
      max_offset = std::max(max_offset, uint32_t(n.header + shift));
    }
    NewTag directory;
    directory.key_length = kTagNameLength;
    directory.max_recno = max_offset;
    directory.keys = reinterpret_cast<const uint8_t*>(keys.data());
    directory.recnos = recnos.data();
    directory.count = recnos.size();
    const TreeShape shape(CountLeaves(directory), InteriorPerPage(kTagNameLength), false, base);
    if (shape.pages() > dir_pages) {
      dir_pages = shape.pages();
      continue;
    }
    // Unused directory pages (when it shrank) stay zero, pointed to by nobody.
    head.assign(shift, 0);
    int ignored = platform::kOk;
    WriteTree(directory, shape, ImageWriter(head), &ignored);
    head.resize(shift, 0);
    TagHeader(head.data(), uint32_t(shape.Offset(shape.height() - 1, 0)), kTagNameLength, 0xE0, "",
              "");
    break;
  }
  const uint64_t shift = head.size();
  if (int code = write(0, head.data(), head.size())) return code;
  head = {};
  size_t p = 0;
  for (size_t k : keep) {
    if (int code = CopyTag(*old, old->tags[k], shift + placed[p++].header, write)) return code;
  }
  for (size_t i = 0; i < adds.size(); ++i) {
    const NewTag& add = *adds[i];
    const uint64_t header = shift + placed[p++].header;
    // An earlier new tag lies as a later rewrite copies it: depth first.
    const TreeShape shape(leaves[i], InteriorPerPage(add.key_length), i + 1 < adds.size(),
                          header + 2 * kCdxPage);
    uint8_t h[2 * kCdxPage];
    TagHeader(h, uint32_t(shape.Offset(shape.height() - 1, 0)), add.key_length,
              uint8_t(0x60 | (add.unique ? 1 : 0)), add.key_text, "");
    if (int code = write(header, h, sizeof h)) return code;
    int error = platform::kOk;
    if (!WriteTree(add, shape, write, &error)) return error ? error : platform::kWriteFault;
  }
  if (file_size) *file_size = shift + end;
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
