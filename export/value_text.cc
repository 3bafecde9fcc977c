#include "export/value_text.h"

#include "runtime/number_text.h"
#include "tables/dbf_format.h"

namespace exporter {

std::string ValueText(double value, int width, int decimals) {
  return xb::Str(value, width, decimals);
}

bool StoredAsWritten(std::string_view stored, int decimals, double* value) {
  if (decimals < 0 || decimals > 15) return false;
  const auto digit = [&](size_t at) {
    return at < stored.size() && stored[at] >= '0' && stored[at] <= '9';
  };
  size_t i = 0;
  while (i < stored.size() && stored[i] == ' ') ++i;
  const bool negative = i < stored.size() && stored[i] == '-';
  if (negative) ++i;
  const size_t whole = i;
  bool nonzero = false;
  for (; digit(i); ++i) nonzero = nonzero || stored[i] != '0';
  // One digit at least, and a leading zero only alone.
  if (i == whole || (stored[whole] == '0' && i - whole > 1)) return false;
  size_t count = i - whole;
  if (decimals > 0) {
    if (i >= stored.size() || stored[i] != '.') return false;
    for (int d = 0; d < decimals; ++d) {
      if (!digit(++i)) return false;
      nonzero = nonzero || stored[i] != '0';
    }
    ++i;
    count += size_t(decimals);
  }
  // The whole text used, 15 digits at most, and no minus before a zero (written without);
  // the value then as the field reads.
  if (i != stored.size() || count > 15 || (negative && !nonzero)) return false;
  return tables::PlainStoredNumber(reinterpret_cast<const uint8_t*>(stored.data()),
                                   int(stored.size()), value);
}

std::string TotalText(double total, int decimals) {
  const int places = (total >= 10000000000.0 || total <= -999999999.0) ? 20 : 10;
  return xb::Str(total, places + (decimals > 0 ? decimals + 1 : 0), decimals);
}

}  // namespace exporter
