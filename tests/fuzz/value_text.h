// Decoded values turned into every text the program makes of them: the grids' field
// text (the Windows grid source does exactly these portable steps), the error report's
// description of a variable, and the sheets' number texts. A value that cannot be shown
// is a finding as much as one that cannot be decoded.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/error_text.h"
#include "export/value_text.h"
#include "runtime/date_text.h"
#include "runtime/number_text.h"
#include "runtime/value.h"
#include "tables/workarea.h"

namespace fuzz {

// The grid's text of a field value in a field of `width` and `decimals`.
inline std::string GridText(const xb::Value& v, int width, int decimals) {
  switch (v.type()) {
    case xb::Value::Type::kText:
    case xb::Value::Type::kMemo:
      return v.text();
    case xb::Value::Type::kDate:
      return xb::Dtoc(v.date());
    case xb::Value::Type::kLogical:
      return v.logical() ? ".T." : ".F.";
    case xb::Value::Type::kNumber:
      return xb::Trim(tables::StrInWidth(v.number(), width, decimals));
    default:
      return xb::ValueAsText(v);
  }
}

// Every text of the value; returns their summed length.
inline size_t ShowEverywhere(const xb::Value& v, int width, int decimals) {
  size_t n = GridText(v, width, decimals).size() + errors::CGetInfo(v).size();
  if (v.IsDate()) n += xb::Dtos(v.date()).size() + xb::Dtoc(v.date(), "yyyy.mm.dd").size();
  if (v.IsNumber())
    n += exporter::ValueText(v.number(), width, decimals).size() +
         exporter::TotalText(v.number(), decimals).size();
  return n;
}

// A number field's stored text that the sheets take as it is must be the text they
// would write for the value the field reads as, and give that very value.
inline void CheckStoredAsWritten(std::string_view stored, const xb::Value& read, int decimals) {
  double value = 0;
  if (!exporter::StoredAsWritten(stored, decimals, &value)) return;
  const double want = read.number();
  if (std::memcmp(&value, &want, sizeof value) != 0) __builtin_trap();
  if (exporter::ValueText(want, int(stored.size()), decimals) != stored) __builtin_trap();
}

// Keeps the texts' lengths observable, so the work making them stays.
inline void Keep(size_t n) {
  static volatile size_t sink;
  sink = sink + n;
}

}  // namespace fuzz
