#include "export/value_text.h"

#include "runtime/number_text.h"

namespace exporter {

std::string ValueText(double value, int width, int decimals) {
  return xb::Str(value, width, decimals);
}

bool StoredAsWritten(std::string_view stored, int decimals, double* value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (decimals < 0 || decimals > 15) return false;
  size_t i = 0;
  while (i < stored.size() && stored[i] == ' ') ++i;
  const bool negative = i < stored.size() && stored[i] == '-';
  if (negative) ++i;
  const auto digit = [&](size_t at) {
    return at < stored.size() && stored[at] >= '0' && stored[at] <= '9';
  };
  const size_t whole = i;
  uint64_t digits = 0;
  int count = 0;
  for (; digit(i); ++i, ++count) digits = digits * 10 + uint64_t(stored[i] - '0');
  // One digit at least, and a leading zero only alone.
  if (i == whole || (stored[whole] == '0' && i - whole > 1)) return false;
  if (decimals > 0) {
    if (i >= stored.size() || stored[i] != '.') return false;
    ++i;
    for (int d = 0; d < decimals; ++d, ++i, ++count) {
      if (!digit(i)) return false;
      digits = digits * 10 + uint64_t(stored[i] - '0');
    }
  }
  // The whole text used, 15 digits at most, and no minus before a zero (written without).
  if (i != stored.size() || count > 15 || (negative && digits == 0)) return false;
  const double v = double(digits) / kPowers[decimals];
  *value = negative ? -v : v;
  return true;
}

std::string TotalText(double total, int decimals) {
  const int places = (total >= 10000000000.0 || total <= -999999999.0) ? 20 : 10;
  return xb::Str(total, places + (decimals > 0 ? decimals + 1 : 0), decimals);
}

}  // namespace exporter
