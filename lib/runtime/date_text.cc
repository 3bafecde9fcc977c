/*
 * Converts between calendar dates and Julian day numbers and writes them as text. A Date holds
 * only its day number, zero meaning empty, and each of the year, month and day accessors
 * recomputes the whole calendar date from it. The clock functions read the system clock once per
 * call and convert it through the platform's local time.
 */
#include "runtime/date_text.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/system.h"
#include "runtime/settings.h"

namespace xb {

// Julian day numbers (Fliegel and Van Flandern).
Date Date::FromYmd(int year, int month, int day) {
  // Years outside 1..9999, months outside 1..12, a day below 1 or past the month's end all give
  // the empty date.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return Date{};
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2000 is a leap year, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int max_day = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > max_day) return Date{};
  // a is 1 for January and February, so the year counts from March and a leap day falls last; e.g.
  // 2000-01-01: a=1, y=6799, m=10, jd=2451545.
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  int jd = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  return Date{jd};
}

Date DateOfJulian(int64_t day) {
  // 0001-01-01 and 9999-12-31; the conversion to a calendar date needs no more range.
  constexpr int64_t kFirst = 1721426, kLast = 5373484;
  return day >= kFirst && day <= kLast ? Date{int32_t(day)} : Date{};
}

namespace {
void ToYmd(int32_t jd, int& year, int& month, int& day) {
  // Inverse of FromYmd: b counts centuries, d the years within the century, m the month from
  // March; m/10 is 1 for January and February, which moves them into the next year.
  int a = jd + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}
}  // namespace

int Date::year() const {
  int y = 0, m = 0, d = 0;
  // The empty date (0) gives 0 without converting.
  if (julian) ToYmd(julian, y, m, d);
  return y;
}
int Date::month() const {
  int y = 0, m = 0, d = 0;
  if (julian) ToYmd(julian, y, m, d);
  return m;
}
int Date::day() const {
  int y = 0, m = 0, d = 0;
  if (julian) ToYmd(julian, y, m, d);
  return d;
}

std::string Dtoc(Date d) {
  return Dtoc(d, GetDateFormat());
}

std::string Dtoc(Date d, const std::string& format) {
  int year = 0, month = 0, day = 0;
  // An empty date skips conversion; its fields are written as blanks below.
  if (!d.empty()) ToYmd(d.julian, year, month, day);
  std::string out;
  for (size_t i = 0; i < format.size();) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
    // Measures a run of one letter, case-insensitive, so "dd/MM/yyyy" splits into dd, /, MM, /,
    // yyyy.
    size_t run = 1;
    while (i + run < format.size() &&
           std::toupper(static_cast<unsigned char>(format[i + run])) == c)
      ++run;
    int value = -1;
    if (c == 'D')
      value = day;
    else if (c == 'M')
      value = month;
    else if (c == 'Y')
      value = year;
    if (value < 0) {
      // Any other run is copied as written, keeping its case.
      out.append(format, i, run);
    } else if (d.empty()) {
      out.append(run, ' ');
    } else {
      char buf[16];
      // Zero-pads to the run length; a longer value is cut to its last run digits below, so year
      // 2008 under "y" gives "8".
      std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(run), value);
      std::string digits = buf;
      out += digits.substr(digits.size() - run);  // the last run digits: "yy" gives 08
    }
    i += run;
  }
  return out;
}

std::string Dtos(Date d) {
  if (d.empty()) return std::string(8, ' ');
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
  return buf;
}

Date Stod(const std::string& s) {
  // Only exactly 8 ASCII digits reach stoi, so each piece fits an int; FromYmd then rejects
  // impossible dates such as 20230230.
  if (s.size() != 8) return Date{};
  for (char c : s)
    if (c < '0' || c > '9') return Date{};
  return Date::FromYmd(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)),
                       std::stoi(s.substr(6, 2)));
}

namespace {
std::tm LocalNow(double* fraction) {
  auto now = std::chrono::system_clock::now();
  // to_time_t drops the sub-second part, which is taken as fraction from the same reading, so both
  // describe one instant.
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm = platform::LocalTime(t);
  if (fraction) {
    auto since = now.time_since_epoch();
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
    *fraction = std::chrono::duration<double>(since - whole).count();
  }
  return tm;
}
}  // namespace

Date Today() {
  std::tm tm = LocalNow(nullptr);
  // tm counts years from 1900 and months from 0.
  return Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

double SecondsSinceMidnight() {
  double fraction = 0;
  std::tm tm = LocalNow(&fraction);
  // E.g. 10:30:15 plus 0.25 s gives 37815.25.
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction;
}

std::string TimeText() {
  std::tm tm = LocalNow(nullptr);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace xb
