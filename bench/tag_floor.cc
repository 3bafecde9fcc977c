/*
 * Builds an index file for a PRODUCT table without work areas. The whole table file is read into
 * memory and its header parsed. The key bytes of three tags are copied out of every record into
 * flat arrays, and each array is sorted once with SortKeys. The sorted keys and their 1-based
 * record numbers go to BuildCdx as one NewTag each, and the resulting image is written in a single
 * pass. Each tag's unsorted keys are freed once their sorted copy exists.
 */
#include "bench/tag_floor.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tables/cdx_format.h"
#include "tables/dbf_format.h"
#include "tables/key_sort.h"

namespace bench {
namespace {

// n keys of one fixed length stored back to back; the key of record r starts at r * length.
struct Keys {
  size_t length;
  std::vector<uint8_t> bytes;
};

// ASCII only: 'A' (65) becomes 'a' (97) by adding 32, and every byte outside A to Z, code-page
// letters included, is copied unchanged.
void Lower(const uint8_t* from, size_t n, uint8_t* to) {
  for (size_t i = 0; i < n; ++i)
    to[i] = uint8_t(from[i] >= 'A' && from[i] <= 'Z' ? from[i] + 32 : from[i]);
}

}  // namespace

std::string BuildTagsFloor(const std::string& table_path, const std::string& index_path) {
  std::FILE* in = std::fopen(table_path.c_str(), "rb");
  if (!in) return "cannot open " + table_path;
  std::fseek(in, 0, SEEK_END);
  const long size = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  // The buffer is sized from ftell, so the whole table is held in memory at once.
  std::vector<uint8_t> file(static_cast<size_t>(size));
  const bool read = std::fread(file.data(), 1, file.size(), in) == file.size();
  std::fclose(in);
  if (!read) return "cannot read " + table_path;
  tables::TableHeader h;
  if (auto why = tables::ParseHeader(file.data(), file.size(), size, h); !why.ok())
    return why.message();
  // A name that is not found yields the first field.
  auto field = [&](const char* name) -> const tables::FieldInfo& {
    for (const auto& f : h.fields)
      if (f.name == name) return f;
    return h.fields[0];
  };
  const auto &id = field("ID_NR"), &customer = field("CUSTOMER"), &invoice = field("INVOICE"),
             &product = field("PRODUCT");
  const uint32_t n = h.record_count;
  // The second key is the lowered CUSTOMER followed by INVOICE as stored, so its length is the sum
  // of both widths.
  Keys k1{size_t(id.width), {}}, k2{size_t(customer.width + invoice.width), {}},
      k3{size_t(product.width), {}};
  for (Keys* k : {&k1, &k2, &k3}) k->bytes.resize(k->length * n);
  for (uint32_t r = 0; r < n; ++r) {
    // Record r starts at header_length + r * record_length. n comes from the header's record
    // count, not from the file size.
    const uint8_t* rec = file.data() + h.header_length + size_t(r) * h.record_length;
    std::memcpy(&k1.bytes[r * k1.length], rec + id.offset, k1.length);
    Lower(rec + customer.offset, size_t(customer.width), &k2.bytes[r * k2.length]);
    std::memcpy(&k2.bytes[r * k2.length + size_t(customer.width)], rec + invoice.offset,
                size_t(invoice.width));
    Lower(rec + product.offset, k3.length, &k3.bytes[r * k3.length]);
  }
  struct Tag {
    const char* name;
    const char* text;
    Keys* keys;
    std::vector<uint8_t> sorted;
    std::vector<uint32_t> recnos;
    tables::NewTag add;
  } tags[] = {{"EXCEL1", "STR(ID_NR)", &k1, {}, {}, {}},
              {"EXCEL2", "LOWER(CUSTOMER) + INVOICE ", &k2, {}, {}, {}},
              {"EXCEL3", "LOWER(PRODUCT)", &k3, {}, {}, {}}};
  std::vector<const tables::NewTag*> adds;
  for (Tag& t : tags) {
    const size_t len = t.keys->length;
    // order holds 0-based record indexes in key order. For example, order[0] = 41 means record 42
    // has the smallest key, and it is stored as recno 42.
    const std::vector<uint32_t> order = tables::SortKeys(t.keys->bytes.data(), len, n);
    t.sorted.resize(len * n);
    t.recnos.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      std::memcpy(&t.sorted[i * len], &t.keys->bytes[order[i] * len], len);
      t.recnos[i] = order[i] + 1;
    }
    // The unsorted keys are released before the next tag sorts, which lowers peak memory.
    t.keys->bytes = {};
    t.add.name = t.name;
    t.add.key_text = t.text;
    t.add.key_length = int(len);
    t.add.keys = t.sorted.data();
    t.add.recnos = t.recnos.data();
    t.add.count = n;
    t.add.max_recno = n;
    adds.push_back(&t.add);
  }
  // The NewTags point into tags' vectors, so tags must stay alive until BuildCdx returns.
  const std::vector<uint8_t> image = tables::BuildCdx(nullptr, {}, adds);
  std::FILE* out = std::fopen(index_path.c_str(), "wb");
  if (!out) return "cannot create " + index_path;
  const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  // An empty string means success; a failed fclose is reported like a failed write.
  return std::fclose(out) == 0 && written ? "" : "cannot write " + index_path;
}

}  // namespace bench
