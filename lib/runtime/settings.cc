/*
 * Keeps the run time's settings in one process-wide store indexed by setting number, together with
 * a century flag and a default driver name. The first Set, Get, SetCentury, Century or driver call
 * loads the defaults through ResetSettings. Text "ON" or "OFF" in any case is stored as a logical,
 * except in the date format, which is kept as given. Century follows the length of the format's
 * first run of year letters, and SetCentury rewrites that run.
 */
#include "runtime/settings.h"

#include <array>
#include <cctype>

namespace xb {

namespace {

struct Store {
  std::array<Value, kSetCount> values;
  bool century = false;
  std::string driver = "DBFCDX";
};

// Built on first call, so it exists before any caller at static initialisation reads it.
Store& store() {
  static Store s = [] {
    Store fresh;
    return fresh;
  }();
  return s;
}

bool started = false;

// Loads the defaults once; ResetSettings sets started itself, so an explicit reset is not repeated
// on first use.
void EnsureStarted() {
  if (!started) {
    started = true;
    ResetSettings();
  }
}

// Case-insensitive: "On" becomes .T. and "off" .F., while "yes" or a number comes back unchanged.
Value Normalised(const Value& v) {
  if (v.IsText()) {
    std::string upper;
    for (char c : v.text()) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "ON") return Value::Logical(true);
    if (upper == "OFF") return Value::Logical(false);
  }
  return v;
}

// Length of the first run of year letters in a date format, and where it starts.
std::pair<size_t, size_t> YearRun(const std::string& format) {
  size_t begin = std::string::npos;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == 'y' || format[i] == 'Y') {
      begin = i;
      break;
    }
  }
  // No year letter gives npos and length 0; "dd.mm.yyyy" gives start 6, length 4.
  if (begin == std::string::npos) return {begin, 0};
  size_t end = begin;
  while (end < format.size() && (format[end] == 'y' || format[end] == 'Y')) ++end;
  return {begin, end - begin};
}

}  // namespace

void ResetSettings() {
  started = true;
  Store& s = store();
  // Every slot is cleared first, so settings without a default below read as nil.
  for (auto& v : s.values) v = Value();
  s.values[kSetExact] = Value::Logical(false);
  s.values[kSetFixed] = Value::Logical(false);
  s.values[kSetDecimals] = Value::Number(2);
  s.values[kSetDateFormat] = Value::Text("mm/dd/yy");
  s.values[kSetEpoch] = Value::Number(1900);
  s.values[kSetExclusive] = Value::Logical(true);
  s.values[kSetSoftSeek] = Value::Logical(false);
  s.values[kSetScoreboard] = Value::Logical(true);
  s.century = false;
  s.driver = "DBFCDX";
}

Value Set(int setting, const Value& value) {
  EnsureStarted();
  // Slot 0 and out-of-range numbers store nothing and answer nil.
  if (setting <= 0 || setting >= kSetCount) return Value();
  Store& s = store();
  Value old = s.values[setting];
  Value v = setting == kSetDateFormat ? value : Normalised(value);
  s.values[setting] = v;
  // "dd/mm/yyyy" has a run of 4, so century turns on; "mm/dd/yy" turns it off, and so does a
  // non-text value, whose text is empty.
  if (setting == kSetDateFormat) s.century = YearRun(v.text()).second >= 4;
  return old;
}

Value Get(int setting) {
  EnsureStarted();
  if (setting <= 0 || setting >= kSetCount) return Value();
  return store().values[setting];
}

bool GetLogical(int setting) {
  return Get(setting).logical();
}

std::string GetDateFormat() {
  return Get(kSetDateFormat).text();
}

void SetCentury(bool on) {
  EnsureStarted();
  Store& s = store();
  std::string format = s.values[kSetDateFormat].text();
  // The whole format is upper-cased, so "mm/dd/yy" becomes "MM/DD/YYYY"; without year letters it
  // is only upper-cased, yet century is still set.
  for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto [begin, length] = YearRun(format);
  if (begin != std::string::npos) format.replace(begin, length, on ? "YYYY" : "YY");
  s.values[kSetDateFormat] = Value::Text(format);
  s.century = on;
}

bool Century() {
  EnsureStarted();
  return store().century;
}

void SetDefaultDriver(const std::string& name) {
  EnsureStarted();
  store().driver = name;
}

// A reference into the store: it stays valid, but a later SetDefaultDriver changes what it reads.
const std::string& DefaultDriver() {
  EnsureStarted();
  return store().driver;
}

}  // namespace xb
