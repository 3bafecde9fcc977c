/*
 * Builds the browser tests' sample tables from generated rows and opens them the way the program's
 * start-up does. MakeRows yields the same rows for the same arguments, ProductRows and
 * Product1Rows each build their copy once, and the key helpers rebuild a tag's key text per row so
 * that KeyOrder can predict the record order a tag browses in. BrowserTables installs its
 * recording error handler before it resets the settings and writes the files, so failures during
 * setup land in errors too. Its destructor closes every area before it hands the previous handler
 * back.
 */
#include "browser_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "runtime/settings.h"
#include "shell/settings_prologue.h"
#include "shell/table_startup.h"
#include "tables/table_writer.h"
#include "tables/workarea.h"

namespace {

constexpr int kIdWidth = 5;
constexpr int kProductWidth = 20;
constexpr int kInvoiceWidth = 10;

// The rows depend only on count and dos_names. Because 37 and 61 share no factor, the ids 100 +
// (i*37) % 61 differ for the first 61 rows: i = 0, 1, 2 give 100, 137, 174. Product spellings
// vary, e.g. i = 19 gives "Program 10" and i = 1 the lower-case "program 02". Every seventh row
// from i = 3 on gets the empty date.
std::vector<SaleRow> MakeRows(int count, bool dos_names) {
  const char* plain[] = {
      "Alpha GmbH",  "beta AG",   "Gamma KG",   "delta OHG",
      "Epsilon Ltd", "zeta & Co", "Alpha GmbH", "Omega Verlag with a long name here"};
  const char* dos[] = {"M\x81ller KG",
                       "B\x84"
                       "cker & S\x94hne",
                       "Stra\xE1"
                       "enbau \x8E"
                       "rger",
                       "\x99lwerke",
                       "\x9A"
                       "berland",
                       "Alpha GmbH"};
  std::vector<SaleRow> rows;
  for (int i = 0; i < count; ++i) {
    SaleRow r;
    r.id = 100 + (i * 37) % 61;  // not in record order, some equal
    // The DOS list has six entries and the plain list eight, with "Alpha GmbH" appearing twice in
    // the plain list, so customers repeat and keys that start with the customer get ties.
    r.customer = dos_names ? dos[i % 6] : plain[i % 8];
    r.product = "Program " + std::string(i % 10 < 9 ? "0" : "") + std::to_string(i % 10 + 1);
    if (i % 4 == 1) r.product = "program 0" + std::to_string(i % 9 + 1);  // another case
    r.invoice = "R" + std::to_string(5000 + (i * 13) % 97);
    r.value = 10.5 * (i + 1);
    r.date = i % 7 == 3 ? 0 : 20081201 + i % 28;
    rows.push_back(r);
  }
  return rows;
}

// Only ASCII A to Z change, so bytes above 0x7F in DOS customers stay as they are stored.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Truncates first and then fills with spaces, so the result always has exactly width characters:
// the 34-character "Omega Verlag with a long name here" keeps its first 30 in CustomerKey.
std::string Pad(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The values of each row are built in the same order as spec.fields, and every extra field EXTRA1,
// EXTRA2, ... holds "x".
void Write(const std::string& path, const std::vector<SaleRow>& rows, int extra_fields,
           uint8_t code_page_mark) {
  tables::TableSpec spec;
  spec.code_page_mark = code_page_mark;
  spec.fields = {{"ID_NR", 'N', kIdWidth, 0},
                 {"CUSTOMER", 'C', kCustomerWidth, 0},
                 {"PRODUCT", 'C', kProductWidth, 0},
                 {"INVOICE", 'C', kInvoiceWidth, 0},
                 {"VALUE", 'N', 10, 2},
                 {"INV_DATE", 'D', 8, 0}};
  for (int i = 0; i < extra_fields; ++i)
    spec.fields.push_back({"EXTRA" + std::to_string(i + 1), 'C', 6, 0});
  tables::TableWriter writer(spec);
  for (const SaleRow& r : rows) {
    std::vector<xb::Value> values = {
        xb::Value::Number(r.id, 0),
        xb::Value::Text(r.customer),
        xb::Value::Text(r.product),
        xb::Value::Text(r.invoice),
        xb::Value::Number(r.value, 2),
        xb::Value::FromDate(
            r.date ? xb::Date::FromYmd(r.date / 10000, r.date / 100 % 100, r.date % 100)
                   : xb::Date{})};
    for (int i = 0; i < extra_fields; ++i) values.push_back(xb::Value::Text("x"));
    writer.Append(values);
  }
  // Write reports a failure as text, an empty string meaning success; the path is added to the
  // message so that a failing table can be identified.
  const std::string failure = writer.Write(path);
  EXPECT_EQ(failure, "") << path;
}

}  // namespace

// Built on the first call and kept, so every caller sees the same vector.
const std::vector<SaleRow>& ProductRows() {
  static const std::vector<SaleRow> rows = MakeRows(30, false);
  return rows;
}

const std::vector<SaleRow>& Product1Rows() {
  static const std::vector<SaleRow> rows = MakeRows(40, true);
  return rows;
}

// Right-aligned in width kIdWidth: id 137 gives "  137".
std::string IdKey(const SaleRow& r) {
  std::string digits = std::to_string(r.id);
  return std::string(kIdWidth - digits.size(), ' ') + digits;
}
std::string CustomerKey(const SaleRow& r) {
  return Lower(Pad(r.customer, kCustomerWidth)) + Pad(r.invoice, kInvoiceWidth);
}
std::string ProductKey(const SaleRow& r) {
  return Lower(Pad(r.product, kProductWidth));
}

// Record numbers start at 1, and each comparison recomputes both keys. stable_sort keeps equal
// keys in record order, so two rows of "Alpha GmbH" with equal padded invoices stay in the order
// in which they were written.
std::vector<long> KeyOrder(const std::vector<SaleRow>& rows, std::string (*key)(const SaleRow&)) {
  std::vector<long> order(rows.size());
  std::iota(order.begin(), order.end(), 1L);
  std::stable_sort(order.begin(), order.end(),
                   [&](long a, long b) { return key(rows[a - 1]) < key(rows[b - 1]); });
  return order;
}

// Every error is copied into errors and answered with logical false. The previous handler is kept
// in previous_ for the destructor.
BrowserTables::BrowserTables(int extra_fields, bool dos_customers) : dir_("browser") {
  previous_ = xb::SetErrorHandler([this](xb::Error& e) {
    errors.push_back(e);
    return xb::Value::Logical(false);
  });
  xb::ResetSettings();
  shell::ApplySettingsPrologue();  // exact comparison, shared opening, the date format
  // With dos_customers, PRODUCT.DBF receives MakeRows(30, true), whose customers differ from those
  // ProductRows() returns.
  Write(dir() + "\\PRODUCT.DBF", dos_customers ? MakeRows(30, true) : ProductRows(), extra_fields,
        0x01);
  Write(dir() + "\\PRODUCT1.DBF", Product1Rows(), 0, 0x01);
  // The tables with their tags as the program's start-up opens them.
  shell::OpenWithSampleTags(1, dir() + "\\PRODUCT.DBF", shell::kProductTags);
  shell::OpenWithSampleTags(2, dir() + "\\PRODUCT1.DBF", shell::kProduct1Tags);
}

// Tables are closed before the handler is restored, so errors raised while closing are still
// recorded; area 1 is selected afterwards.
BrowserTables::~BrowserTables() {
  tables::CloseAll();
  tables::SelectArea(1);
  xb::SetErrorHandler(previous_);
}
