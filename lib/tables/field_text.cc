/*
 * Turns a field of the current record into one line of display text. FieldText checks the area and
 * the position, then answers nulls and T/@ fields straight from the record bytes. Every other
 * field is taken from FieldValue and formatted by its type: numbers through NumberText, binary
 * contents through BinaryMarker.
 */
#include "tables/field_text.h"

#include <cstdio>

#include "runtime/date_text.h"
#include "runtime/number_text.h"
#include "tables/area.h"
#include "tables/workarea.h"

namespace tables {
namespace {

// Widths wide enough for every value of the binary number types.
constexpr int kIntegerWidth = 11;
constexpr int kDoubleWidth = 20;

std::string NumberText(double value, int width, int decimals) {
  return xb::Trim(StrInWidth(value, width, decimals));
}

std::string DateTimeText(const FieldInfo& f, const uint8_t* record) {
  xb::Date day;
  int32_t ms = 0;
  // At end of table, or when DecodeDateTime rejects the value, the text is that of an empty date,
  // with no time.
  if (!record || !DecodeDateTime(record + f.offset, &day, &ms)) return xb::Dtoc(xb::Date{});
  // Milliseconds are dropped. For example, 45296789 ms gives 45296 s, written 12:34:56.
  const int seconds = ms / 1000;
  char time[16];
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return xb::Dtoc(day) + time;
}

}  // namespace

std::string BinaryMarker(size_t size) {
  return "<binary, " + std::to_string(size) + (size == 1 ? " byte>" : " bytes>");
}

std::string FieldText(int position) {
  const Area& a = Current();
  if (!a.open || position < 1 || position > int(a.header.fields.size())) return {};
  const FieldInfo& f = a.header.fields[size_t(position - 1)];
  // At end of table there is no record, so the null test is skipped and the empty value's text
  // follows.
  const uint8_t* record = a.eof() ? nullptr : a.record(a.recno());
  if (record && a.header.IsNull(f, record)) return ".NULL.";
  if (f.type == 'T' || f.type == '@') return DateTimeText(f, record);
  const xb::Value value = FieldValue(position);
  if (IsBinaryType(f.type)) return BinaryMarker(value.text().size());
  switch (f.type) {
    case 'I':
    case '+':
      return NumberText(value.number(), kIntegerWidth, 0);
    case 'B':
    case 'O':
      return NumberText(value.number(), kDoubleWidth, f.decimals);
    case 'Y':
      return NumberText(value.number(), kDoubleWidth, 4);
    case 'N':
    case 'F':
      return NumberText(value.number(), f.width, f.decimals);
    default:
      return xb::ValueAsText(value);
  }
}

}  // namespace tables
