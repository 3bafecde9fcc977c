// The FoxPro compound index (.cdx) format: 512-byte pages; a file header and a tag
// directory (a tree whose keys are tag names and whose "record numbers" are the
// offsets of the tag headers); per tag a 1024-byte header (root, key length, options,
// key and condition texts) and a tree of interior nodes (full keys, big-endian record
// and child words) over compressed leaves (per-node bit widths for record number,
// duplicate count and trailing count; key bytes packed from the page's end).
//
// Parsing validates the whole structure (every pointer inside the file, no page
// visited twice, entries inside their page), so later walks cannot go astray. It reads
// the file page by page through a reader and keeps only page numbers, never the file.
// Files are rewritten whole and streamed out page by page: kept tags are copied with
// their pointers moved, new tags are built from sorted keys; memory stays bounded by
// the trees' heights, not the file's size. The file never grows beyond its live pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/status.h"
#include "tables/dbf_format.h"

namespace tables {

// The compound index's layout, for its reader, its writer and the tests. Numbers are
// little-endian unless marked big-endian; offsets are from the start of their structure.
namespace cdx_layout {
constexpr uint32_t kPageSize = 512;
// A tag header: two pages. The file header at offset 0 is the tag directory's, whose
// "records" are the offsets of the other tags' headers.
constexpr uint32_t kTagHeaderSize = 2 * kPageSize;
constexpr size_t kTagRoot = 0;             // 32 bits: the tree's root page
constexpr size_t kTagFreeList = 4;         // 32 bits: 0, no free pages are kept
constexpr size_t kTagKeyLength = 12;       // 16 bits: bytes of each key
constexpr size_t kTagOptions = 14;         // the kOption bits
constexpr size_t kTagSignature = 15;       // 1
constexpr size_t kTagPoolLength = 504;     // 16 bits: the key text's length + 1
constexpr size_t kTagForLength = 506;      // 16 bits: the condition's length + 1
constexpr size_t kTagKeyTextLength = 510;  // 16 bits: the key text's length + 1
constexpr size_t kTagExpressions = 512;    // the key text, then the condition, zero-ended
constexpr int kMaxKeyLength = 240;
constexpr uint8_t kOptionUnique = 0x01;
constexpr uint8_t kOptionCompact = 0x20;
constexpr uint8_t kOptionCompound = 0x40;
constexpr uint8_t kOptionDirectory = 0x80;  // the tag directory's header
// Every page of a tree (a node) starts alike.
constexpr size_t kNodeAttributes = 0;  // 16 bits: kRootNode, kLeafNode
constexpr size_t kNodeCount = 2;       // 16 bits: the entries in the node
constexpr size_t kNodeLeft = 4;        // 32 bits: the left sibling, or kNoPage
constexpr size_t kNodeRight = 8;       // 32 bits: the right sibling, or kNoPage
constexpr uint16_t kRootNode = 0x01;
constexpr uint16_t kLeafNode = 0x02;
constexpr uint32_t kNoPage = 0xFFFFFFFFu;
// An interior node: from kInteriorEntries on, entries of the full key, then the record
// number and the child page (both big-endian 32 bits).
constexpr size_t kInteriorEntries = 12;
constexpr size_t kInteriorRecno = 0;         // after the key
constexpr size_t kInteriorChild = 4;         // after the key
constexpr uint32_t kInteriorEntryExtra = 8;  // an entry's bytes besides the key
// A leaf: the entry layout, then from kLeafEntries on entries of kLeafEntrySize bytes
// (record number, duplicate count and trailing count, packed by the bit widths); the
// key bytes each entry does not share with the one before are packed from the end.
constexpr size_t kLeafFreeSpace = 12;   // 16 bits: bytes between entries and keys
constexpr size_t kLeafRecordMask = 14;  // 32 bits
constexpr size_t kLeafDupMask = 18;
constexpr size_t kLeafTrailMask = 19;
constexpr size_t kLeafRecordBits = 20;
constexpr size_t kLeafDupBits = 21;
constexpr size_t kLeafTrailBits = 22;
constexpr size_t kLeafEntrySize = 23;
constexpr size_t kLeafEntries = 24;
}  // namespace cdx_layout

constexpr uint32_t kCdxPage = cdx_layout::kPageSize;
constexpr int kTagNameLength = 10;

struct CdxTag {
  std::string name;      // as stored (upper case), without padding
  std::string key_text;  // exactly as stored
  std::string for_text;
  uint32_t header_offset = 0;
  uint32_t root = 0;
  int key_length = 0;
  uint8_t options = 0;
  std::vector<uint32_t> tree_pages;  // every page of the tree
  std::vector<uint32_t> leaves;      // leaf pages in key order
};

// Reads the 512-byte page at offset into page; false when the file does not hold it.
using CdxPageReader = std::function<bool(uint64_t offset, uint8_t* page)>;
// Writes n bytes at offset; platform::kOk (0) or an error code.
using CdxWriter = std::function<int(uint64_t offset, const uint8_t* data, size_t n)>;

struct CdxFile {
  uint64_t size = 0;
  CdxPageReader read;        // the file's pages, as long as the file is unchanged
  std::vector<CdxTag> tags;  // in tag-list order (the order of their headers)
};

// Validates and indexes a file of `size` bytes read through `read` (kept in out.read
// for the walks below). Ok, or the corruption found (Corruption() of sub_codes.h). Tags named in
// `unwalked` (about to be replaced) are listed with their headers only: their trees
// are neither checked nor indexed.
xb::Status ParseCdx(uint64_t size, CdxPageReader read, CdxFile& out,
                    const std::vector<std::string>& unwalked = {});
// The same over a file image, which out.read then holds.
xb::Status ParseCdx(std::vector<uint8_t> bytes, CdxFile& out,
                    const std::vector<std::string>& unwalked = {});

// The record numbers of a tag in key order; a number above max_recno is corruption.
// The first form hands them out one by one (a corruption may come after some of them).
xb::Status TagRecords(const CdxFile& file, const CdxTag& tag, uint32_t max_recno,
                      const std::function<void(uint32_t recno)>& each);
xb::Status TagRecords(const CdxFile& file, const CdxTag& tag, uint32_t max_recno,
                      std::vector<uint32_t>& out);

struct KeyEntry {
  std::string key;
  uint32_t recno;
};
// The keys of a tag in order, rebuilt with the pad byte of its key type.
xb::Status TagKeys(const CdxFile& file, const CdxTag& tag, uint8_t pad, std::vector<KeyEntry>& out);

// The pad byte a reader uses for a tag: 0x00 when the key expression is a bare field
// of a numeric, date or time type, else a blank.
uint8_t PadForKey(const std::string& key_text, const std::vector<FieldInfo>& fields);

// A tag to add: keys of key_length bytes each, sorted with their record numbers,
// either as arrays (keys, recnos) or, when keys is null, handed out one by one by
// `next` (count times; the key bytes need to stay valid only until the next call).
// The writer reads the keys once, calling `rewind` before it starts.
struct NewTag {
  std::string name;
  std::string key_text;
  int key_length = 0;
  uint8_t pad = ' ';
  bool unique = false;
  const uint8_t* keys = nullptr;
  const uint32_t* recnos = nullptr;
  std::function<void(const uint8_t** key, uint32_t* recno)> next;
  // When set, used instead of `next`: hands out the next entries side by side (key i at
  // *keys + i * key_length, its record number (*recnos)[i]) and returns how many (at
  // least one while keys remain); they stay valid until the next call.
  std::function<size_t(const uint8_t** keys, const uint32_t** recnos)> next_block;
  std::function<void()> rewind;
  size_t count = 0;
  uint32_t max_recno = 0;  // sizes the record-number bits of the leaves
};

// Writes a whole new file through `write` (file_size gets its length): the tags of
// `old` named in keep (indexes into old.tags, in this order; read through old->read,
// which must not see what `write` writes) copied, then `adds` at the end of the tag
// list, in this order. Each tag's pages follow its header: a new tag's each after its
// children, a kept tag's in the order they had, so the file is byte for byte the one
// that adding the tags one at a time gives. Returns platform::kOk or the first error of
// `write`.
int WriteCdx(const CdxFile* old, const std::vector<size_t>& keep,
             const std::vector<const NewTag*>& adds, const CdxWriter& write, uint64_t* file_size);

// The same as a file image. A whole new file: the tags of `old` named in keep (indexes into
// old.tags, in this order) copied, then `add` (when add.name is not empty) at the end of the tag
// list.
std::vector<uint8_t> BuildCdx(const CdxFile* old, const std::vector<size_t>& keep,
                              const NewTag& add);
// The same with several new tags at the end, in this order.
std::vector<uint8_t> BuildCdx(const CdxFile* old, const std::vector<size_t>& keep,
                              const std::vector<const NewTag*>& adds);

// Encodes a key value as index bytes: numbers and dates as order-preserving doubles.
std::string NumberKey(double v);

}  // namespace tables
