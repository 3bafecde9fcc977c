// The DBF table format: header, field descriptors and field encodings of dBASE III,
// FoxPro 2.x and Visual FoxPro tables, with the Visual FoxPro 9 and dBASE 7 field types.
// Parsing checks everything a later read relies on, so a table that parses can be read
// without further bounds checks.
//
// Null flags: a Visual FoxPro table with nullable fields or V/Q fields has a system
// field `_NullFlags` (type '0'); each nullable field owns one bit of it (set: the value
// is null) and each V/Q field one more (set: the value is shorter than the field and
// its length is in the field's last byte), given out in field order, null bit first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/status.h"
#include "runtime/value.h"

namespace tables {

struct FieldInfo {
  std::string name;  // upper case as stored
  // C N F D L M I B Y T; G P W memo pointers; V varchar, Q varbinary, 0 null flags
  // (Visual FoxPro); + autoincrement, @ timestamp, O double (dBASE 7).
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;       // inside the record, after the deletion flag
  uint8_t flags = 0;    // 0x01 system field, 0x02 nullable, 0x04 binary
  int null_bit = -1;    // bit in the null flags that marks a null value
  int length_bit = -1;  // V/Q: bit that marks a value shorter than the field
};

constexpr uint8_t kFieldNullable = 0x02;

// Field types whose bytes point into the memo file.
inline bool IsMemoType(char type) {
  return type == 'M' || type == 'G' || type == 'P' || type == 'W';
}
// Field types whose contents are bytes, not text: shown by size, never as they are.
inline bool IsBinaryType(char type) {
  return type == 'Q' || type == 'W' || type == 'G' || type == 'P' || type == '0';
}

struct TableHeader {
  uint8_t version = 0x03;
  uint32_t record_count = 0;
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint8_t table_flags = 0;  // 0x01 production index, 0x02 memo (Visual FoxPro)
  uint8_t code_page_mark = 0;
  std::vector<FieldInfo> fields;
  int null_flags_field = -1;  // index of the _NullFlags field, -1 when there is none

  bool has_memo_fields() const;
  // Whether field f of the record (bytes from the deletion flag on) holds null.
  bool IsNull(const FieldInfo& f, const uint8_t* record) const;
  // The stored length of field f: its width, or for a short V/Q value the length byte.
  int StoredLength(const FieldInfo& f, const uint8_t* record) const;
  // Visual FoxPro tables keep memo pointers as 4-byte integers.
  bool binary_memo_pointers() const {
    return version == 0x30 || version == 0x31 || version == 0x32;
  }
};

// The table file's layout, for its readers, its writers and the tests: the header's
// fields, then one 32-byte descriptor a field, a terminator, the records (a deletion flag,
// then the fields), and an end-of-file mark. All numbers little-endian.
namespace dbf_layout {
constexpr size_t kVersion = 0;
constexpr size_t kLastUpdate = 1;     // year - 1900 (kept modulo 100), month, day
constexpr size_t kRecordCount = 4;    // 32 bits
constexpr size_t kHeaderLength = 8;   // 16 bits: the descriptors' end, the records' start
constexpr size_t kRecordLength = 10;  // 16 bits, the deletion flag included
constexpr size_t kTableFlags = 28;
constexpr size_t kCodePageMark = 29;
constexpr size_t kHeaderSize = 32;  // where the descriptors start
constexpr size_t kDescriptorSize = 32;
constexpr size_t kFieldName = 0;  // 11 bytes, zero-padded
constexpr size_t kFieldNameSize = 11;
constexpr size_t kFieldType = 11;
constexpr size_t kFieldOffset = 12;  // 32 bits (some writers leave it 0)
constexpr size_t kFieldWidth = 16;
constexpr size_t kFieldDecimals = 17;  // for C fields: the width's high byte
constexpr size_t kFieldFlags = 18;
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
}  // namespace dbf_layout

constexpr int kTableFlagsOffset = int(dbf_layout::kTableFlags);
constexpr uint8_t kProductionIndexFlag = 0x01;

// Parses the header of a table file whose size is file_size. The field descriptors end
// at the 0x0D terminator; when another byte stands there, at the header length (the
// last whole descriptor before it) or once the fields fill the record. `bytes` holds at least the
// first min(file_size, header length) bytes. Not ok (a Corruption) says what is wrong.
xb::Status ParseHeader(const uint8_t* bytes, size_t available, int64_t file_size, TableHeader& out);

// The code page of a byte-29 mark (0 when unmarked or unknown), and the reverse.
int CodePageOfMark(uint8_t mark);
uint8_t MarkOfCodePage(int code_page);

// A field of a record as a value; memo fields give their block number as N (the caller
// reads the memo). `raw` points at the field's bytes. V and Q give `length` bytes (see
// TableHeader::StoredLength), T and @ their date part, 0 its bytes.
xb::Value DecodeField(const FieldInfo& f, const uint8_t* raw, bool binary_memo, int length);
xb::Value DecodeField(const FieldInfo& f, const uint8_t* raw, bool binary_memo);
// The stored shape of nearly every number (N or F): blanks, an optional minus, at most 15
// digits with at most one point, blanks. Read in one pass to the value DecodeField gives
// the field; false for any other text (DecodeField then reads it the general way).
bool PlainStoredNumber(const uint8_t* raw, int width, double* out);

// T and @ fields: the day and the milliseconds since midnight. False for an empty value
// and for a day or time out of range (years 1 to 9999, less than a day).
bool DecodeDateTime(const uint8_t* raw, xb::Date* day, int32_t* milliseconds);
// The block number held in a memo field (0 for none).
uint32_t MemoBlock(const FieldInfo& f, const uint8_t* raw, bool binary_memo);
// The empty value of a field (the value at end of table).
xb::Value EmptyValue(const FieldInfo& f);

// Writes v into the field's bytes; memo fields take the block number as a number.
// Returns false when the value does not fit (a number too wide is stored as asterisks).
// V and Q store a shorter value zero-padded with its length in the last byte; the
// caller sets the length bit when *short_value is true. T and @ take a date (no time).
bool EncodeField(const FieldInfo& f, const xb::Value& v, uint8_t* raw, bool binary_memo,
                 bool* short_value = nullptr);
// Writes a day and milliseconds since midnight into a T or @ field.
void EncodeDateTime(xb::Date day, int32_t milliseconds, uint8_t* raw);

// Julian day numbers for T fields and date keys.
int64_t JulianOf(xb::Date d);

}  // namespace tables
