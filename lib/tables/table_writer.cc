/*
 * Builds a new table entirely in memory and writes it out whole. The constructor fixes the layout
 * from the spec: field names, widths, offsets, record and header lengths, and the null-flag bits.
 * Append then encodes one record at a time into a byte buffer, while memo texts go to the memo
 * builder. TableImage puts the header, the field descriptors, the records and the end byte
 * together. Write stores that image, then the memo file beside it. The layout must not change once
 * Append has run, because every record buffer is cut to it.
 */
#include "tables/table_writer.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/env.h"
#include "tables/bytes.h"

namespace tables {

// Each nullable field takes one flag bit and each V or Q field takes one more. For example, two
// nullable C fields and one V field give 3 bits, so one byte; nine bits would need (9+7)/8 = 2
// bytes.
TableWriter::TableWriter(TableSpec spec) : last_update_(spec.last_update) {
  header_.version = spec.version;
  header_.code_page_mark = spec.code_page_mark;
  header_.table_flags = spec.table_flags;
  int offset = 1;
  int flag_bits = 0;
  for (const auto& s : spec.fields)
    flag_bits += (s.nullable ? 1 : 0) + (s.type == 'V' || s.type == 'Q' ? 1 : 0);
  if (flag_bits) spec.fields.push_back({"_NullFlags", '0', (flag_bits + 7) / 8, 0, false});
  for (const auto& s : spec.fields) {
    FieldInfo f;
    // Names are cut to 10 characters and upper-cased, except the system field, so `_NullFlags`
    // keeps its case.
    f.name = s.name.substr(0, 10);
    if (s.type != '0')
      for (char& c : f.name) c = char(std::toupper(static_cast<unsigned char>(c)));
    f.type = s.type;
    f.width = s.width;
    f.decimals = s.decimals;
    // Only the listed types get a default width; a C or N field given width 0 stays 0 wide.
    if (!f.width) {
      switch (f.type) {
        case 'D':
        case 'B':
        case 'Y':
        case 'T':
        case '@':
        case 'O':
          f.width = 8;
          break;
        case 'L':
          f.width = 1;
          break;
        case 'I':
        case '+':
        case 'W':
          f.width = 4;
          break;
        case 'M':
          f.width = header_.binary_memo_pointers() ? 4 : 10;
          break;
        default:
          break;
      }
    }
    // Y always gets 4 decimals, whatever the spec asked for.
    if (f.type == 'Y') f.decimals = 4;
    if (IsMemoType(f.type)) has_memo_ = true;
    if (s.nullable) f.flags = kFieldNullable;
    if (f.type == '0') f.flags = 0x05;  // system field, binary
    if (std::strchr("IYTQW", f.type) && header_.binary_memo_pointers()) f.flags |= 0x04;
    // Offsets start at 1 because byte 0 of each record is the deletion mark that Append writes.
    f.offset = offset;
    offset += f.width;
    header_.fields.push_back(f);
  }
  // The record length is 1 plus all widths; for example, C10 and L1 give 12.
  header_.record_length = uint32_t(offset);
  // The header is 32 bytes, plus 32 per descriptor, plus the terminator byte, plus 263 with binary
  // pointers; three plain fields give 32+96+1 = 129.
  header_.header_length =
      uint32_t(32 + 32 * header_.fields.size() + 1 + (header_.binary_memo_pointers() ? 263 : 0));
  if (has_memo_ && header_.binary_memo_pointers()) header_.table_flags |= 0x02;
  // The same bits a reader gives out (see ParseHeader).
  int next = 0;
  // Bits are numbered in field order, the null bit before the length bit of the same field, and
  // the flags field itself gets none. Reader and writer must agree on this exact numbering.
  for (auto& f : header_.fields) {
    if (f.type == '0') {
      // Storing an index is sound here because fields is no longer appended to after this loop.
      header_.null_flags_field = int(&f - header_.fields.data());
      continue;
    }
    if (f.flags & kFieldNullable) f.null_bit = next++;
    if (f.type == 'V' || f.type == 'Q') f.length_bit = next++;
  }
}

bool TableWriter::Append(const std::vector<xb::Value>& values, bool deleted) {
  size_t at = records_.size();
  // The record is pre-filled with blanks, so any bytes an encoder leaves unwritten read as blank.
  records_.resize(at + header_.record_length, ' ');
  uint8_t* r = records_.data() + at;
  r[0] = deleted ? '*' : ' ';
  bool ok = true;
  if (header_.null_flags_field >= 0) {
    const FieldInfo& flags = header_.fields[size_t(header_.null_flags_field)];
    // The flag bytes are zeroed because the blank fill would otherwise leave bits set.
    std::memset(r + flags.offset, 0, size_t(flags.width));
  }
  auto set_bit = [&](int bit) {
    r[header_.fields[size_t(header_.null_flags_field)].offset + bit / 8] |= uint8_t(1 << (bit % 8));
  };
  for (size_t i = 0; i < header_.fields.size(); ++i) {
    const FieldInfo& f = header_.fields[i];
    if (f.type == '0') continue;
    // Values missing at the end of the list count as nil. A nil in a non-nullable field is not
    // null; it becomes the field's empty value further down.
    xb::Value v = i < values.size() ? values[i] : xb::Value();
    const bool null = v.IsNil() && f.null_bit >= 0;
    if (null) set_bit(f.null_bit);
    // The memo builder gets the text and the field stores the returned block number. A null memo
    // stores 0 and adds nothing to the memo file.
    if (IsMemoType(f.type)) v = xb::Value::Number(null ? 0 : memo_.Append(v.text()));
    if ((f.type == 'T' || f.type == '@') && v.IsArray() && v.array().size() == 2) {
      EncodeDateTime(v.array()[0].date(), int32_t(v.array()[1].number()), r + f.offset);
      continue;
    }
    if (v.IsNil()) v = EmptyValue(f);
    bool short_value = false;
    // `ok` sits after the call so later fields are still encoded after one fails.
    ok = EncodeField(f, v, r + f.offset, header_.binary_memo_pointers(), &short_value) && ok;
    if (short_value && f.length_bit >= 0) set_bit(f.length_bit);
  }
  // Deleted records count too; the header's record count covers every appended record.
  ++header_.record_count;
  return ok;
}

std::vector<uint8_t> TableWriter::TableImage() const {
  namespace L = dbf_layout;
  // The zero fill pads the names and leaves the 263 extra bytes zero.
  std::vector<uint8_t> out(header_.header_length, 0);
  out[L::kVersion] = header_.version;
  // Only two digits of the year are stored; for example, 2008 is stored as 8.
  out[L::kLastUpdate] = uint8_t(last_update_.year() % 100);
  out[L::kLastUpdate + 1] = uint8_t(last_update_.month());
  out[L::kLastUpdate + 2] = uint8_t(last_update_.day());
  PutLe32(&out[L::kRecordCount], header_.record_count);
  PutLe16(&out[L::kHeaderLength], header_.header_length);
  PutLe16(&out[L::kRecordLength], header_.record_length);
  out[L::kTableFlags] = header_.table_flags;
  out[L::kCodePageMark] = header_.code_page_mark;
  for (size_t i = 0; i < header_.fields.size(); ++i) {
    const FieldInfo& f = header_.fields[i];
    uint8_t* d = &out[L::kHeaderSize + L::kDescriptorSize * i];
    std::memcpy(d + L::kFieldName, f.name.data(), f.name.size());
    d[L::kFieldType] = uint8_t(f.type);
    PutLe32(d + L::kFieldOffset, uint32_t(f.offset));
    d[L::kFieldWidth] = uint8_t(f.width);
    d[L::kFieldDecimals] = uint8_t(f.type == 'C' ? 0 : f.decimals);
    d[L::kFieldFlags] = f.flags;
  }
  out[L::kHeaderSize + L::kDescriptorSize * header_.fields.size()] = L::kDescriptorEnd;
  out.insert(out.end(), records_.begin(), records_.end());
  out.push_back(L::kEndOfFile);
  return out;
}

std::string TableWriter::Write(const std::string& path) {
  auto put = [](const std::string& p, const std::vector<uint8_t>& bytes) -> std::string {
    std::unique_ptr<platform::File> f;
    if (platform::CurrentEnv()->Open(p, platform::OpenMode::kTruncate, false, &f) != platform::kOk)
      return "cannot create " + p;
    return f->WriteAt(0, bytes.data(), bytes.size()) == platform::kOk ? "" : "cannot write " + p;
  };
  // The table file is written first; if it fails, no memo file is tried.
  if (auto why = put(path, TableImage()); !why.empty()) return why;
  if (!has_memo_) return {};
  // The memo file keeps the table's stem, and the case of its extension follows the last character
  // of the table's extension: "CUST.DBF" gives "CUST.FPT", "cust.dbf" gives "cust.fpt", and a path
  // with no extension gets ".fpt".
  size_t dot = path.find_last_of('.');
  std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  bool upper = !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back()));
  return put(stem + (upper ? ".FPT" : ".fpt"), MemoImage());
}

}  // namespace tables
