// The index writer as it was when it built the whole file in memory (the pages of a
// tree then laid out as the streaming writer lays them), kept as the reference the
// streaming writer must match byte for byte.
#include "cdx_reference_builder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "tables/bytes.h"

namespace tables_test {

using namespace tables;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint16_t kRoot = 0x01;
constexpr uint16_t kLeaf = 0x02;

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
      PutLe16(p, kLeaf);
      PutLe16(p + 2, n);
      PutLe32(p + 4, kNone);
      PutLe32(p + 8, kNone);
      PutLe16(p + 12, key_end - 24 - n * uint32_t(entry_size));
      PutLe32(p + 14, rbits >= 32 ? 0xFFFFFFFFu : ((1u << rbits) - 1));
      p[18] = uint8_t((1u << dbits) - 1);
      p[19] = uint8_t((1u << tbits) - 1);
      p[20] = uint8_t(rbits);
      p[21] = uint8_t(dbits);
      p[22] = uint8_t(tbits);
      p[23] = uint8_t(entry_size);
    };
    auto start = [&]() {
      page = NewPage();
      n = 0;
      key_end = kCdxPage;
      prev = nullptr;
      if (!leaves.empty()) {
        uint32_t left = leaves.back().page;
        PutLe32(image.data() + left + 8, page);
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
      if (24 + (n + 1) * uint32_t(entry_size) + (kCdxPage - key_end) + stored > kCdxPage) {
        finish();
        PutLe32(image.data() + page + 4, left_sibling);
        left_sibling = page;
        leaves.push_back({page, prev_key, prev_recno});
        start();
        dup = 0;
        stored = uint32_t(sig);
      }
      int trail = key_length - sig;
      uint64_t v =
          uint64_t(recno) | (uint64_t(dup) << rbits) | (uint64_t(trail) << (rbits + dbits));
      uint8_t* e = image.data() + page + 24 + n * uint32_t(entry_size);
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
    PutLe32(image.data() + page + 4, left_sibling);
    leaves.push_back({page, prev_key, prev_recno});
    return leaves;
  }

  std::vector<Child> Interior(const std::vector<Child>& children) {
    const uint32_t entry = uint32_t(key_length) + 8;
    const size_t per_page = (kCdxPage - 12) / entry;
    std::vector<Child> level;
    uint32_t left = kNone;
    for (size_t i = 0; i < children.size(); i += per_page) {
      size_t end = std::min(children.size(), i + per_page);
      uint32_t page = NewPage();
      uint8_t* p = image.data() + page;
      PutLe16(p, 0);
      PutLe16(p + 2, uint32_t(end - i));
      PutLe32(p + 4, left);
      PutLe32(p + 8, kNone);
      if (left != kNone) PutLe32(image.data() + left + 8, page);
      for (size_t c = i; c < end; ++c) {
        uint8_t* e = p + 12 + (c - i) * entry;
        std::memcpy(e, children[c].last_key.data(), size_t(key_length));
        PutBe32(e + key_length, children[c].last_recno);
        PutBe32(e + key_length + 4, children[c].page);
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
    PutLe16(root, GetLe16(root) | kRoot);
    return level[0].page;
  }
};

void WriteHeader(uint8_t* h, uint32_t root, int key_length, uint8_t options,
                 const std::string& key_text, const std::string& for_text) {
  std::memset(h, 0, 2 * kCdxPage);
  PutLe32(h, root);
  PutLe16(h + 12, uint32_t(key_length));
  h[14] = options;
  h[15] = 1;
  uint32_t key_len = uint32_t(key_text.size()) + 1;
  uint32_t for_len = uint32_t(for_text.size()) + 1;
  PutLe16(h + 504, key_len);
  PutLe16(h + 506, for_len);
  PutLe16(h + 510, key_len);
  std::memcpy(h + 512, key_text.data(), key_text.size());
  std::memcpy(h + 512 + key_len, for_text.data(), for_text.size());
}

// Pages `order` of a tree in image b laid out one after the other from `first`, every
// pointer moved (pointers to pages not in `order` become none); old offsets of the root
// and its new one.
std::vector<uint8_t> LayOut(const std::vector<uint8_t>& b, const std::vector<uint32_t>& order,
                            int key_length, uint32_t first, uint32_t old_root, uint32_t* root) {
  std::unordered_map<uint32_t, uint32_t> moved;
  for (size_t i = 0; i < order.size(); ++i) moved[order[i]] = first + uint32_t(i) * kCdxPage;
  auto map = [&](uint32_t p) {
    auto it = moved.find(p);
    return it == moved.end() ? kNone : it->second;
  };
  std::vector<uint8_t> out;
  const uint32_t entry = uint32_t(key_length) + 8;
  for (uint32_t p : order) {
    out.insert(out.end(), b.begin() + p, b.begin() + p + kCdxPage);
    uint8_t* page = out.data() + out.size() - kCdxPage;
    uint32_t l = GetLe32(page + 4), r = GetLe32(page + 8);
    PutLe32(page + 4, l == kNone ? kNone : map(l));
    PutLe32(page + 8, r == kNone ? kNone : map(r));
    if (!(GetLe16(page) & kLeaf)) {
      uint32_t count = GetLe16(page + 2);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t* child = page + 12 + i * entry + uint32_t(key_length) + 4;
        PutBe32(child, map(GetBe32(child)));
      }
    }
  }
  *root = map(old_root);
  return out;
}

// Copies a tag's header and its tree's pages in `order` to the end of the image.
uint32_t CopyTag(const std::vector<uint8_t>& b, const CdxTag& tag,
                 const std::vector<uint32_t>& order, std::vector<uint8_t>& image) {
  const uint32_t header = uint32_t(image.size());
  image.insert(image.end(), b.begin() + tag.header_offset,
               b.begin() + tag.header_offset + 2 * kCdxPage);
  uint32_t root = 0;
  const std::vector<uint8_t> pages =
      LayOut(b, order, tag.key_length, header + 2 * kCdxPage, tag.root, &root);
  image.insert(image.end(), pages.begin(), pages.end());
  PutLe32(image.data() + header, root);
  PutLe32(image.data() + header + 4, 0);
  return header;
}

}  // namespace

namespace {

// The pages of a tree in the order a parse visits them (each node before its children).
void TreeOrder(const std::vector<uint8_t>& b, uint32_t page, int key_length,
               std::vector<uint32_t>& out) {
  out.push_back(page);
  const uint8_t* p = b.data() + page;
  if (GetLe16(p) & kLeaf) return;
  const uint32_t entry = uint32_t(key_length) + 8, count = GetLe16(p + 2);
  for (uint32_t i = 0; i < count; ++i)
    TreeOrder(b, GetBe32(p + 12 + i * entry + uint32_t(key_length) + 4), key_length, out);
}

// The pages of a tree each after its children, left to right: the streaming writer's
// layout.
void ChildrenFirst(const std::vector<uint8_t>& b, uint32_t page, int key_length,
                   std::vector<uint32_t>& out) {
  const uint8_t* p = b.data() + page;
  if (!(GetLe16(p) & kLeaf)) {
    const uint32_t entry = uint32_t(key_length) + 8, count = GetLe16(p + 2);
    for (uint32_t i = 0; i < count; ++i)
      ChildrenFirst(b, GetBe32(p + 12 + i * entry + uint32_t(key_length) + 4), key_length, out);
  }
  out.push_back(page);
}

// A new tag's header and tree (in build order) in an image of its own.
void BuildNewTag(const NewTag& add, std::vector<uint8_t>& image) {
  image.resize(2 * kCdxPage, 0);
  TreeBuilder tb{add.key_length, add.pad, add.max_recno, image};
  uint32_t root = tb.Build(add);
  WriteHeader(image.data(), root, add.key_length, uint8_t(0x60 | (add.unique ? 1 : 0)),
              add.key_text, "");
}

// Moves every pointer of the tags whose headers are at `headers` by `shift` bytes.
void MoveTags(std::vector<uint8_t>& b, const std::vector<uint32_t>& headers, uint32_t shift) {
  for (uint32_t h : headers) {
    const uint32_t root = GetLe32(b.data() + h);
    const int key_length = int(GetLe16(b.data() + h + 12));
    std::vector<uint32_t> pages;
    TreeOrder(b, root, key_length, pages);
    for (uint32_t p : pages) {
      uint8_t* page = b.data() + p;
      for (int side : {4, 8}) {
        uint32_t s = GetLe32(page + side);
        if (s != kNone) PutLe32(page + side, s + shift);
      }
      if (!(GetLe16(page) & kLeaf)) {
        const uint32_t entry = uint32_t(key_length) + 8, count = GetLe16(page + 2);
        for (uint32_t i = 0; i < count; ++i) {
          uint8_t* child = page + 12 + i * entry + uint32_t(key_length) + 4;
          PutBe32(child, GetBe32(child) + shift);
        }
      }
    }
    PutLe32(b.data() + h, root + shift);
  }
}

// The directory (the tag of tags) for these names and header offsets, in build order.
struct Directory {
  std::vector<uint8_t> image;
  uint32_t root;
};
template <class Named>
Directory BuildDirectory(const std::vector<Named>& named, uint32_t shift, uint32_t max_offset) {
  std::string keys;
  std::vector<uint32_t> recnos;
  for (const auto& n : named) {
    std::string k = n.name.substr(0, kTagNameLength);
    k.resize(kTagNameLength, ' ');
    keys += k;
    recnos.push_back(n.header + shift);
  }
  Directory d;
  TreeBuilder db{kTagNameLength, ' ', max_offset, d.image};
  NewTag directory;
  directory.keys = reinterpret_cast<const uint8_t*>(keys.data());
  directory.recnos = recnos.data();
  directory.count = recnos.size();
  d.root = db.Build(directory);
  return d;
}

}  // namespace

std::vector<uint8_t> ReferenceBuildCdx(const ReferenceImage* old, const std::vector<size_t>& keep,
                                       const std::vector<const NewTag*>& adds) {
  // The tags are laid out behind room for the directory, sized for the widest offsets a
  // directory of their names could hold. Each tag's pages follow its header: a kept
  // tag's in the order they had, a new tag's each after its children. The tags come first
  // at offset 0 of their own image and are moved behind the directory.
  struct Named {
    std::string name;
    uint32_t header;
  };
  std::vector<uint8_t> tags_image;
  std::vector<Named> named;
  for (size_t k : keep) {
    const CdxTag& t = old->tags[k];
    std::vector<uint32_t> order = t.tree_pages;
    std::sort(order.begin(), order.end());
    named.push_back({t.name, CopyTag(old->bytes, t, order, tags_image)});
  }
  // The new tags are built apart, two at a time (each reads only its own keys).
  std::vector<std::vector<uint8_t>> built(adds.size());
  std::atomic<size_t> next{0};
  auto build = [&] {
    for (size_t i; (i = next++) < adds.size();) BuildNewTag(*adds[i], built[i]);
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
    tag.header_offset = 0;
    tag.root = GetLe32(built[i].data());
    tag.key_length = adds[i]->key_length;
    std::vector<uint32_t> order;
    ChildrenFirst(built[i], tag.root, tag.key_length, order);
    named.push_back({adds[i]->name, CopyTag(built[i], tag, order, tags_image)});
    built[i] = {};
  }
  std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
    return a.name != b.name ? a.name < b.name : a.header < b.header;
  });
  const uint32_t base = 2 * kCdxPage;
  const uint32_t room = uint32_t(BuildDirectory(named, 0, kNone).image.size());
  const uint32_t shift = base + room;
  uint32_t max_offset = 1;
  for (const auto& n : named) max_offset = std::max(max_offset, n.header + shift);
  const Directory dir = BuildDirectory(named, shift, max_offset);
  std::vector<uint32_t> order;
  ChildrenFirst(dir.image, dir.root, kTagNameLength, order);
  uint32_t root = 0;
  const std::vector<uint8_t> dir_pages =
      LayOut(dir.image, order, kTagNameLength, base, dir.root, &root);
  std::vector<uint8_t> image(shift, 0);
  std::copy(dir_pages.begin(), dir_pages.end(), image.begin() + base);
  // Room the directory does not need stays zero, pointed to by nobody.
  WriteHeader(image.data(), root, kTagNameLength, 0xE0, "", "");
  std::vector<uint32_t> headers;
  for (const auto& n : named) headers.push_back(n.header);
  MoveTags(tags_image, headers, shift);
  image.insert(image.end(), tags_image.begin(), tags_image.end());
  return image;
}

}  // namespace tables_test
