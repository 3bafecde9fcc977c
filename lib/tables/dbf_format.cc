/*
 * Reads and checks a table file's header, then converts single field values between a record's raw
 * bytes and xb::Value. ParseHeader fills a TableHeader from the fixed header and the field
 * descriptors. CheckField checks each field's width against its type, and fields get offsets one
 * after another starting at 1. AssignFlagBits then gives out bits of the '0' field, which IsNull
 * and StoredLength read per record. DecodeField and EncodeField switch on the field type letter,
 * and numeric text is read through exact fast paths before strtod. The code-page functions look
 * marks up in one fixed table, in both directions.
 */
#include "tables/dbf_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/date_text.h"
#include "runtime/number_text.h"
#include "tables/bytes.h"
#include "tables/sub_codes.h"

namespace tables {
namespace {

// Only the listed version bytes are accepted; ParseHeader reports any other byte as corruption
// before reading anything else.
bool KnownVersion(uint8_t v) {
  switch (v) {
    case 0x02:
    case 0x03:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x83:
    case 0x8B:
    case 0xF5:
    case 0xFB:
      return true;
    default:
      return false;
  }
}

// Both values are passed as long long, so the format must use %lld or %llX; longer messages are
// cut to 159 characters.
std::string Fmt(const char* format, long long a, long long b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// Checks a field's width against its type; empty text when it is usable.
std::string CheckField(const FieldInfo& f, bool binary_memo) {
  auto bad = [&](const char* why) { return "field " + f.name + ": " + why; };
  switch (f.type) {
    case 'C':
      if (f.width < 1) return bad("character width is 0");
      break;
    case 'N':
    case 'F':
      if (f.width < 1 || f.width > 20) return bad("numeric width out of range");
      break;
    case 'D':
      if (f.width != 8) return bad("date width is not 8");
      break;
    case 'L':
      if (f.width != 1) return bad("logical width is not 1");
      break;
    case 'I':
      if (f.width != 4) return bad("integer width is not 4");
      break;
    case '+':
      if (f.width != 4) return bad("autoincrement width is not 4");
      break;
    case 'B':
    case 'Y':
    case 'T':
    case '@':
    case 'O':
      if (f.width != 8) return bad("width is not 8");
      break;
    case 'M':
    case 'G':
    case 'P':
      // Either pointer width passes, whichever way binary_memo is set.
      if (f.width != (binary_memo ? 4 : 10) && f.width != 4 && f.width != 10)
        return bad("memo pointer width is neither 4 nor 10");
      break;
    case 'W':
      if (f.width != 4) return bad("blob pointer width is not 4");
      break;
    case 'V':
    case 'Q':
      if (f.width < 1 || f.width > 254) return bad("variable width out of range");
      break;
    case '0':
      if (f.width < 1) return bad("null flags width is 0");
      break;
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "unknown field type 0x%02X", unsigned(uint8_t(f.type)));
      return bad(buf);
    }
  }
  return {};
}

}  // namespace

bool TableHeader::has_memo_fields() const {
  for (const auto& f : fields)
    if (IsMemoType(f.type)) return true;
  return false;
}

namespace {
// A field has no bit when its index is negative or the table has no '0' field. Bit b sits in byte
// b / 8 of that field, counting from the low bit: bit 10 is bit 2 of its second byte.
bool FlagBit(const TableHeader& h, int bit, const uint8_t* record) {
  if (bit < 0 || h.null_flags_field < 0) return false;
  const FieldInfo& flags = h.fields[size_t(h.null_flags_field)];
  if (bit >= flags.width * 8) return false;
  return (record[flags.offset + bit / 8] >> (bit % 8)) & 1;
}

// Gives out the null-flag bits: nullable fields one, V/Q fields one more, in field
// order. Bits past the width of _NullFlags are never read (FlagBit checks).
void AssignFlagBits(TableHeader& h) {
  // When several '0' fields exist, the last one is used.
  for (size_t i = 0; i < h.fields.size(); ++i)
    if (h.fields[i].type == '0') h.null_flags_field = int(i);
  if (h.null_flags_field < 0) return;
  int next = 0;
  for (auto& f : h.fields) {
    if (f.type == '0') continue;
    // A nullable V field takes its null bit first, then its length bit. For fields C (nullable),
    // V, N (nullable) this gives C null 0, V length 1, N null 2.
    if (f.flags & kFieldNullable) f.null_bit = next++;
    if (f.type == 'V' || f.type == 'Q') f.length_bit = next++;
  }
}
}  // namespace

bool TableHeader::IsNull(const FieldInfo& f, const uint8_t* record) const {
  return FlagBit(*this, f.null_bit, record);
}

// With the length bit set, the value's length is the field's last byte, capped at width - 1. For
// width 10, a last byte of 3 gives 3 and a last byte of 200 gives 9; without the bit the full
// width is used.
int TableHeader::StoredLength(const FieldInfo& f, const uint8_t* record) const {
  if (!FlagBit(*this, f.length_bit, record)) return f.width;
  return std::min<int>(record[f.offset + f.width - 1], f.width - 1);
}

xb::Status ParseHeader(const uint8_t* b, size_t available, int64_t file_size, TableHeader& out) {
  // On an error, out keeps whatever was filled before it.
  out = TableHeader{};
  namespace L = dbf_layout;
  // Both the file and the bytes actually in the buffer must cover the fixed header.
  if (file_size < int64_t(L::kHeaderSize) || available < L::kHeaderSize)
    return Corruption("the file is shorter than a table header");
  out.version = b[L::kVersion];
  if (!KnownVersion(out.version))
    return Corruption(Fmt("unknown table version byte 0x%02llX", b[L::kVersion]));
  out.record_count = GetLe32(b + L::kRecordCount);
  out.header_length = GetLe16(b + L::kHeaderLength);
  out.record_length = GetLe16(b + L::kRecordLength);
  out.table_flags = b[L::kTableFlags];
  out.code_page_mark = b[L::kCodePageMark];
  // There must be room for at least one byte after the fixed part, where the terminator goes.
  if (out.header_length < L::kHeaderSize + 1)
    return Corruption(Fmt("header length %lld is too small", out.header_length));
  if (int64_t(out.header_length) > file_size)
    return Corruption(
        Fmt("header length %lld exceeds the file size %lld", out.header_length, file_size));
  // Descriptors are read straight from b, so the buffer must hold the whole header.
  if (available < out.header_length) return Corruption("the header could not be read");
  bool binary_memo = out.binary_memo_pointers();
  size_t pos = L::kHeaderSize;
  // The first record byte belongs to no field, so offsets start at 1. sum ends as the record
  // length the fields add up to, and also stops the loop once they fill it.
  uint32_t sum = 1;
  // The terminator ends the descriptors; some writers put another byte (often 0) there,
  // so the header length and the record length bound them too.
  while (pos + L::kDescriptorSize <= out.header_length && b[pos] != L::kDescriptorEnd &&
         b[pos] != 0x00 && sum < out.record_length) {
    const uint8_t* d = b + pos;
    FieldInfo f;
    size_t n = 0;
    while (n < L::kFieldNameSize && d[L::kFieldName + n]) ++n;
    f.name.assign(reinterpret_cast<const char*>(d + L::kFieldName), n);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    if (f.name.empty())
      return Corruption(Fmt("field %lld has no name", long(out.fields.size() + 1)));
    f.type = char(d[L::kFieldType]);
    // Lowercase type letters are upper-cased, so the checks and the decoders see one form.
    if (f.type >= 'a' && f.type <= 'z') f.type = char(f.type - 32);
    f.width = d[L::kFieldWidth];
    // For C fields the decimals byte is the high byte of the width: width byte 16 with decimals 1
    // gives 16 + 256 = 272.
    f.decimals = (f.type == 'C') ? 0 : d[L::kFieldDecimals];
    if (f.type == 'C' && d[L::kFieldDecimals])
      f.width += d[L::kFieldDecimals] << 8;  // long character fields
    f.flags = d[L::kFieldFlags];
    f.offset = int(sum);
    if (auto why = CheckField(f, binary_memo); !why.empty()) return Corruption(why);
    sum += uint32_t(f.width);
    out.fields.push_back(std::move(f));
    pos += L::kDescriptorSize;
  }
  if (out.fields.empty()) return Corruption("the table has no fields");
  // This runs after all descriptors are read, so the '0' field is found wherever it sits.
  AssignFlagBits(out);
  if (sum != out.record_length)
    return Corruption(
        Fmt("record length %lld does not match the fields (%lld)", out.record_length, sum));
  int64_t data = file_size - out.header_length;
  // count (32 bits) times length (16 bits) fits in int64 without overflow.
  int64_t need = int64_t(out.record_count) * out.record_length;
  if (need > data) {
    // A shortfall smaller than one record means only the last record is cut. With length 100,
    // count 5 and 450 data bytes, need is 500 and the message says 50 of 100 bytes.
    if (need - data < int64_t(out.record_length))
      return Corruption(Fmt("the last record is truncated (%lld of %lld bytes)",
                            data - int64_t(out.record_count - 1) * out.record_length,
                            out.record_length));
    return Corruption(Fmt("record count %lld exceeds the file size (room for %lld)",
                          out.record_count, data / out.record_length));
  }
  return {};
}

int CodePageOfMark(uint8_t mark) {
  static const struct {
    uint8_t mark;
    int page;
  } kPages[] = {{0x01, 437},   {0x02, 850},   {0x03, 1252}, {0x04, 10000}, {0x64, 852},
                {0x65, 866},   {0x66, 865},   {0x67, 861},  {0x68, 895},   {0x69, 620},
                {0x6A, 737},   {0x6B, 857},   {0x78, 950},  {0x79, 949},   {0x7A, 936},
                {0x7B, 932},   {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256},  {0x96, 10007},
                {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},  {0xCA, 1254},
                {0xCB, 1253}};
  // A linear search; a mark not in the table gives 0.
  for (auto& p : kPages)
    if (p.mark == mark) return p.page;
  return 0;
}

uint8_t MarkOfCodePage(int code_page) {
  // For a page number in the table, the smallest mark that maps to it is returned.
  for (int m = 1; m < 256; ++m)
    if (CodePageOfMark(uint8_t(m)) == code_page) return uint8_t(m);
  return 0;
}

int64_t JulianOf(xb::Date d) {
  return d.julian;
}

namespace {

// The scales of plain decimals of up to 15 digits, each exact in a double.
constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A plain decimal ("-12.50", "7", ".5") of at most 15 digits, read without strtod: its
// digits make an exact integer and its scale an exact power of ten, so their one
// correctly rounded quotient is the value strtod would give. Numeric fields are read
// for every record of an export.
bool DirectDecimal(const char* text, int length, double* out) {
  // Takes an optional sign, digits and at most one point. A second point, any other character,
  // more than 15 digits or no digits at all returns false. Example: "-12.50" gives digits 1250 and
  // 2 decimals, so 1250 / 1e2 = -12.5.
  int i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9' || ++count > 15) return false;
    digits = digits * 10 + uint64_t(c - '0');
    if (point) ++decimals;
  }
  if (count == 0) return false;
  const double v = double(digits) / kPowers[decimals];
  *out = negative ? -v : v;
  return true;
}

}  // namespace

// The stored form is leading blanks, an optional '-', digits with at most one point, then only
// blanks to the end. "   12.5  " gives 125 / 1e1 = 12.5. A plus sign, comma or '*' returns false
// and leaves the slower path in ParseNumber to decide.
bool PlainStoredNumber(const uint8_t* raw, int width, double* out) {
  int i = 0;
  while (i < width && raw[i] == ' ') ++i;
  const bool negative = i < width && raw[i] == '-';
  if (negative) ++i;
  uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; i < width; ++i) {
    const uint8_t c = raw[i];
    if (c >= '0' && c <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + uint64_t(c - '0');
      decimals += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // The first character that is not a digit or the first point ends the number; everything
      // after it must be blank.
      break;
    }
  }
  for (; i < width; ++i) {
    if (raw[i] != ' ') return false;
  }
  // An all-blank field has no digits and fails here; ParseNumber then returns 0 for it.
  if (count == 0) return false;
  const double v = double(digits) / kPowers[decimals];
  *out = negative ? -v : v;
  return true;
}

namespace {

// Blanks, NULs and '*' are dropped and a comma becomes a point, so "1,5" reads as 1.5. A field of
// only '*' becomes empty and reads as 0.
double ParseNumber(const uint8_t* raw, int width) {
  if (double plain = 0; PlainStoredNumber(raw, width, &plain)) return plain;
  char buf[32];
  int n = 0;
  for (int i = 0; i < width && n < 31; ++i) {
    char c = char(raw[i]);
    if (c == ' ' || c == 0 || c == '*') continue;
    if (c == ',') c = '.';
    buf[n++] = c;
  }
  buf[n] = 0;
  if (!n) return 0;
  double direct = 0;
  if (DirectDecimal(buf, n, &direct)) return direct;
  char* end = nullptr;
  // strtod stops at the first character it cannot use, so "12abc" reads as 12; infinities and NaN
  // become 0.
  double v = std::strtod(buf, &end);
  return std::isfinite(v) ? v : 0;
}

// Expects eight ASCII digits, YYYYMMDD. Any other byte, such as the blanks EncodeField writes for
// an empty date, gives an empty Date.
xb::Date ParseDate(const uint8_t* raw) {
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    if (raw[i] < '0' || raw[i] > '9') return xb::Date{};
    digits[i] = raw[i] - '0';
  }
  int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  int m = digits[4] * 10 + digits[5];
  int d = digits[6] * 10 + digits[7];
  return xb::Date::FromYmd(y, m, d);
}

}  // namespace

uint32_t MemoBlock(const FieldInfo& f, const uint8_t* raw, bool binary_memo) {
  // A 4-byte pointer is always read as a little-endian integer. Any other width is read as digits,
  // e.g. "        42" gives block 42, and values outside 1 to 2^32 - 1 give 0.
  if (f.width == 4 && (binary_memo || f.width != 10)) return GetLe32(raw);
  double v = ParseNumber(raw, f.width);
  return v > 0 && v < 4294967296.0 ? uint32_t(v) : 0;
}

namespace {
// The Julian days of 0001-01-01 and 9999-12-31: the dates the run time can show.
constexpr int32_t kFirstDay = 1721426;
constexpr int32_t kLastDay = 5373484;
constexpr int32_t kMillisecondsPerDay = 86400000;

// Reinterprets eight little-endian bytes as a double; infinities and NaN read as 0.
double DoubleOf(const uint8_t* raw) {
  uint64_t bits = GetLe64(raw);
  double v;
  std::memcpy(&v, &bits, 8);
  return std::isfinite(v) ? v : 0;
}
}  // namespace

bool DecodeDateTime(const uint8_t* raw, xb::Date* day, int32_t* milliseconds) {
  // Read as unsigned so that a huge or negative day number is only out of range.
  const uint32_t jd = GetLe32(raw), ms = GetLe32(raw + 4);
  if (jd < uint32_t(kFirstDay) || jd > uint32_t(kLastDay) || ms >= uint32_t(kMillisecondsPerDay))
    return false;
  *day = xb::Date{int32_t(jd)};
  *milliseconds = int32_t(ms);
  return true;
}

void EncodeDateTime(xb::Date day, int32_t milliseconds, uint8_t* raw) {
  PutLe32(raw, uint32_t(day.julian));
  // An empty day stores 0 milliseconds whatever is passed.
  PutLe32(raw + 4, day.empty() ? 0 : uint32_t(milliseconds));
}

xb::Value DecodeField(const FieldInfo& f, const uint8_t* raw, bool binary_memo) {
  return DecodeField(f, raw, binary_memo, f.width);
}

// length counts only for V, Q and '0', where a caller can pass StoredLength; every other type uses
// the field width. Date-times keep only the day. Currency is an integer in ten-thousandths: 123450
// gives 12.345. A logical is true only for T, t, Y or y, so a blank reads as false.
xb::Value DecodeField(const FieldInfo& f, const uint8_t* raw, bool binary_memo, int length) {
  switch (f.type) {
    case 'V':
    case 'Q':
    case '0':
      return xb::Value::Text(std::string(reinterpret_cast<const char*>(raw), size_t(length)));
    case '+':
      return xb::Value::Number(double(int32_t(GetLe32(raw))), 0);
    case 'O':
      return xb::Value::Number(DoubleOf(raw), f.decimals);
    case 'C':
      return xb::Value::Text(std::string(reinterpret_cast<const char*>(raw), size_t(f.width)));
    case 'N':
    case 'F':
      return xb::Value::Number(ParseNumber(raw, f.width), f.decimals);
    case 'D':
      return xb::Value::FromDate(ParseDate(raw));
    case 'L':
      return xb::Value::Logical(raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
    case 'I':
      return xb::Value::Number(double(int32_t(GetLe32(raw))), 0);
    case 'B':
      return xb::Value::Number(DoubleOf(raw), f.decimals);
    case 'Y':
      return xb::Value::Number(double(int64_t(GetLe64(raw))) / 10000.0, 4);
    case 'T':
    case '@': {
      xb::Date day;
      int32_t ms = 0;
      return xb::Value::FromDate(DecodeDateTime(raw, &day, &ms) ? day : xb::Date{});
    }
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      return xb::Value::Number(double(MemoBlock(f, raw, binary_memo)), 0);
    default:
      return xb::Value::Text(std::string(reinterpret_cast<const char*>(raw), size_t(f.width)));
  }
}

xb::Value EmptyValue(const FieldInfo& f) {
  switch (f.type) {
    case 'C':
      return xb::Value::Text(std::string(size_t(f.width), ' '));
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case '+':
    case 'O':
      return xb::Value::Number(0, f.decimals);
    case 'Y':
      return xb::Value::Number(0, 4);
    case 'D':
    case 'T':
    case '@':
      return xb::Value::FromDate(xb::Date{});
    case 'L':
      return xb::Value::Logical(false);
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      return xb::Value::Memo("");
    case 'V':
    case 'Q':
    case '0':
      return xb::Value::Text("");
    default:
      return xb::Value::Text(std::string(size_t(f.width), ' '));
  }
}

bool EncodeField(const FieldInfo& f, const xb::Value& v, uint8_t* raw, bool /*binary_memo*/,
                 bool* short_value) {
  // Returns false when the value does not fit, after writing what does fit.
  const size_t w = size_t(f.width);
  if (short_value) *short_value = false;
  switch (f.type) {
    case 'V':
    case 'Q': {
      const std::string& s = v.text();
      std::memset(raw, 0, w);
      std::memcpy(raw, s.data(), std::min(w, s.size()));
      if (s.size() < w) {
        // A V or Q value shorter than the field stores its length in the last byte. For width 10,
        // "abc" gives abc, six zeros, then 3. short_value tells the caller to set the field's
        // length bit, so StoredLength reads 3 back.
        raw[w - 1] = uint8_t(s.size());
        if (short_value) *short_value = true;
      }
      return s.size() <= w;
    }
    case '0':
      std::memset(raw, 0, w);
      return true;
    case '+':
      // Rounds to the nearest integer and keeps the low 32 bits.
      PutLe32(raw, uint32_t(int32_t(std::llround(v.number()))));
      return true;
    case 'O': {
      double d = v.number();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      PutLe64(raw, bits);
      return true;
    }
    case '@':
      // Only the day is stored; the time of day is always written as 0.
      EncodeDateTime(v.date(), 0, raw);
      return true;
    case 'C': {
      const std::string& s = v.text();
      std::memset(raw, ' ', w);
      // Blank-padded on the right; a longer text is cut to the width and reported as not fitting.
      std::memcpy(raw, s.data(), std::min(w, s.size()));
      return s.size() <= w;
    }
    case 'N':
    case 'F': {
      std::memset(raw, ' ', w);
      // Nil leaves the field blank, which ParseNumber reads back as 0.
      if (v.IsNil()) return true;
      std::string s = xb::Str(v.number(), f.width, f.decimals);
      std::memcpy(raw, s.data(), w);
      // A '*' in the formatted text marks a number too wide for the field.
      return s.find('*') == std::string::npos;
    }
    case 'D': {
      if (v.date().empty()) {
        // Eight blanks, which ParseDate reads back as an empty date.
        std::memset(raw, ' ', 8);
        return true;
      }
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.date().year(), v.date().month(),
                    v.date().day());
      std::memcpy(raw, buf, 8);
      return true;
    }
    case 'L':
      // Nil is stored as a blank, and DecodeField reads that back as false.
      raw[0] = v.IsNil() ? ' ' : (v.logical() ? 'T' : 'F');
      return true;
    case 'I':
      PutLe32(raw, uint32_t(int32_t(std::llround(v.number()))));
      return true;
    case 'B': {
      double d = v.number();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      PutLe64(raw, bits);
      return true;
    }
    case 'Y':
      // Stored as ten-thousandths, rounded: 12.345 becomes 123450.
      PutLe64(raw, uint64_t(std::llround(v.number() * 10000.0)));
      return true;
    case 'T':
      EncodeDateTime(v.date(), 0, raw);
      return true;
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
      // The block number is the value's integer part. Other widths get it as decimal digits,
      // right-aligned in blanks; block 0 leaves the field all blank, and too many digits return
      // false.
      uint32_t block = uint32_t(v.number());
      if (w == 4) {  // 4-byte pointers are binary in every version (see MemoBlock)
        PutLe32(raw, block);
        return true;
      }
      std::memset(raw, ' ', w);
      if (block) {
        std::string s = std::to_string(block);
        if (s.size() > w) return false;
        std::memcpy(raw + w - s.size(), s.data(), s.size());
      }
      return true;
    }
    default:
      // An unknown type writes nothing and reports failure.
      return false;
  }
}

}  // namespace tables
