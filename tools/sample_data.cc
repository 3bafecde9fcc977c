/*
 * Builds the sample and test tables with TableWriter from fixed-seed generators, so the drawn
 * values repeat from run to run. The small PRODUCT table and the large one share one layout and
 * one row builder, and the small one then overwrites chosen rows. PRODUCT1 has its own layout with
 * a memo field. The benchmark table draws numbered customer names instead of using the customer
 * list. Each writer returns empty text or the reason it stopped.
 */
#include "tools/sample_data.h"

#include <cstdio>
#include <vector>

#include "tables/table_writer.h"

namespace samples {
namespace {

using tables::FieldSpec;
using tables::TableSpec;
using tables::TableWriter;
using xb::Value;

// A small linear congruential generator: the same tables on every machine.
struct Random {
  uint32_t state;
  // Keeps 24 bits of the new state, bits 8 to 31, so Next lies in 0 to 16777215.
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFFF;
  }
  // n must not be 0; the result lies in 0 to n - 1.
  uint32_t Below(uint32_t n) { return Next() % n; }
};

struct Customer {
  int id;
  const char* name;  // in code page 850
};

// Umlauts in the DOS code page 850: \x84 a-umlaut, \x94 o-umlaut, \x81 u-umlaut,
// \x8E A-umlaut, \x99 O-umlaut, \x9A U-umlaut, \xE1 sharp s.
const Customer kCustomers[] = {
    {1, "Albrecht Maschinenbau"},
    {4, "Berger & S\x94hne"},
    {7, "Carstens Logistik"},
    {10, "Dr\x84ger Elektro"},
    {13, "Eckert Software"},
    {16, "Fischer Druck"},
    {17, "Schulz KG"},
    {17, "Schulz & Partner"},
    {19, "G\x94tz Handel"},
    {22, "Hartmann Bau"},
    {25, "Ilg Werkzeuge"},
    {28, "Jung Consulting"},
    {31, "Kr\x84mer Optik"},
    {34, "Lange Reisen"},
    {37, "Meyer GmbH"},
    {38, "MEYER GmbH"},
    {40, "Neumann Verlag"},
    {43, "\x99zt\x81rk Import"},
    {46, "Peters Medien"},
    {49, "Quast Metall"},
    {52, "Roth Immobilien"},
    {55,
     "Sch\x84"
     "fer Gartenbau"},
    {58, "Thomas M\x81ller"},
    {61,
     "\x9A"
     "bel Spedition"},
    {64, "Vogt Elektronik"},
    {67, "Wei\xE1 Textil"},
    {70, "Xaver Holz"},
    {73, "Yilmaz Feinkost"},
    {76, "Zimmermann Bad"},
    {79,
     "\x8E"
     "rzteverbund Nord"},
    {82, "alpha data"},
    {85, "Bauer Fenster"},
    {88,
     "Claa\xE1"
     "en Kfz"},
    {91, "Dietz Papier"},
    {94, "Engel Apotheke"},
    {97, "Fuchs Sicherheit"},
    {100,
     "Gro\xE1"
     "e Verpackung"},
    {103, "Hoffmann Licht"},
    {106, "Igel B\x81romarkt"},
    {12345, "Krause Zentrale"},
};
// Derived from the array's 40 entries, which include two with id 17 and the ids 37 and 38, whose
// names differ only in case.
constexpr size_t kCustomerCount = sizeof kCustomers / sizeof kCustomers[0];

// The ten products the matrix knows, and texts that must not match them.
const char* const kProducts[] = {"Program 01", "Program 02", "Program 03", "Program 04",
                                 "Program 05", "Program 06", "Program 07", "Program 08",
                                 "Program 09", "Program 10"};
const char* const kLookalikes[] = {"program 03", " Program 05", "PROGRAM 07", "Toolkit 2000"};

TableSpec ProductSpec() {
  TableSpec spec;
  spec.version = 0x03;
  spec.code_page_mark = 0x02;  // 850
  spec.fields = {{"ID_NR", 'N', 5, 0},    {"CUSTOMER", 'C', 30, 0}, {"PRODUCT", 'C', 15, 0},
                 {"INVOICE", 'C', 10, 0}, {"VALUE", 'N', 10, 2},    {"INV_DATE", 'D', 8, 0}};
  return spec;
}

// Each row makes exactly six draws in this order: customer, lookalike choice, one product, value,
// month and day. Changing the order or the count shifts every later row.
std::vector<Value> ProductRow(Random& rnd, uint32_t line) {
  const Customer& c = kCustomers[rnd.Below(kCustomerCount)];
  // About one row in 25 gets a text that must not match any product.
  bool odd = rnd.Below(25) == 0;
  const char* product = odd ? kLookalikes[rnd.Below(4)] : kProducts[rnd.Below(10)];
  char invoice[16];
  std::snprintf(invoice, sizeof invoice, "R%06u", 100000u + line / 3);
  // Gives 5.00 to 2504.99 with two decimals, which fits the 10-wide field with 2 decimals.
  double value = double(500 + rnd.Below(250000)) / 100.0;
  // The day is capped at 28 so every month gives a valid date.
  xb::Date date = xb::Date::FromYmd(2008, int(1 + rnd.Below(12)), int(1 + rnd.Below(28)));
  return {Value::Number(c.id, 0), Value::Text(c.name),     Value::Text(product),
          Value::Text(invoice),   Value::Number(value, 2), Value::FromDate(date)};
}

std::string WriteProduct(const std::string& path) {
  TableWriter w(ProductSpec());
  Random rnd{20081209};
  const uint32_t kRecords = 320;
  for (uint32_t i = 0; i < kRecords; ++i) {
    std::vector<Value> row = ProductRow(rnd, i);
    // These rows are replaced after the draws, so the generator and the later rows stay as they
    // were.
    if (i == 41) row[5] = Value::FromDate(xb::Date{});  // one sale without a date
    if (i == 60) row[0] = Value::Number(7, 0), row[1] = Value::Text("Carstens Logistik");
    // The two customers whose names differ only in case, on purpose close together.
    if (i == 100)
      row[1] = Value::Text("Meyer GmbH"), row[0] = Value::Number(37, 0),
      row[3] = Value::Text("R200002");
    // The later row gets the smaller invoice, so ordering by invoice reverses these two rows.
    if (i == 101)
      row[1] = Value::Text("MEYER GmbH"), row[0] = Value::Number(38, 0),
      row[3] = Value::Text("R200001");
    // The flag is set for rows 36, 73, 110 and so on, every 37th row, which is eight rows of 320.
    if (!w.Append(row, i % 37 == 36)) return "a sample value does not fit its field";
  }
  return w.Write(path);
}

std::string WriteProduct1(const std::string& path) {
  TableSpec spec;
  spec.version = 0xF5;  // FoxPro 2.x with memo
  spec.code_page_mark = 0x02;
  spec.fields = {{"ID_NR", 'N', 5, 0},    {"CUSTOMER", 'C', 30, 0}, {"INVOICE", 'C', 10, 0},
                 {"PRODUCT", 'C', 15, 0}, {"ORDERED", 'D', 8, 0},   {"PAID", 'L', 1, 0},
                 {"NOTES", 'M', 10, 0}};
  TableWriter w(spec);
  Random rnd{19990401};
  const char* const kNotes[] = {
      "", "Delivered by courier.", "Customer asked for a second copy\r\nof the invoice.",
      "Pays quarterly.", "R\201ckfrage beim Kunden."};  // \201 is u-umlaut
  for (uint32_t i = 0; i < 60; ++i) {
    const Customer& c = kCustomers[rnd.Below(kCustomerCount)];
    char invoice[16];
    std::snprintf(invoice, sizeof invoice, "R%06u", 300000u + i);
    xb::Date date = xb::Date::FromYmd(2008, int(1 + rnd.Below(12)), int(1 + rnd.Below(28)));
    // The date is drawn even for row 5, which stores an empty date, and the braced list evaluates
    // left to right, so the product, paid and note draws stay in a fixed order.
    std::vector<Value> row = {Value::Number(c.id, 0),
                              Value::Text(c.name),
                              Value::Text(invoice),
                              Value::Text(kProducts[rnd.Below(10)]),
                              Value::FromDate(i == 5 ? xb::Date{} : date),
                              Value::Logical(rnd.Below(2) == 0),
                              Value::Memo(kNotes[rnd.Below(5)])};
    if (!w.Append(row, i == 17)) return "a sample value does not fit its field";
  }
  return w.Write(path);
}

}  // namespace

std::string WriteSampleTables(const std::string& dir) {
  // An empty dir writes into the current directory.
  std::string base = dir.empty() ? "" : dir + "/";
  // Stops at the first failure, and PRODUCT1 is then not written.
  if (auto why = WriteProduct(base + "PRODUCT.DBF"); !why.empty()) return why;
  return WriteProduct1(base + "PRODUCT1.DBF");
}

std::string WriteLargeProductTable(const std::string& path, uint32_t records) {
  TableWriter w(ProductSpec());
  // Uses a seed of its own and sets no fixed rows; with 0 records the table is written with no
  // rows.
  Random rnd{424242};
  for (uint32_t i = 0; i < records; ++i)
    if (!w.Append(ProductRow(rnd, i), i % 37 == 36)) return "a value does not fit its field";
  return w.Write(path);
}

std::string WriteBenchProductTable(const std::string& path, uint32_t records) {
  TableWriter w(ProductSpec());
  Random rnd{65000};
  for (uint32_t i = 0; i < records; ++i) {
    // Customer ids run from 1 to 200, named Customer 001 to Customer 200.
    const uint32_t customer = 1 + rnd.Below(200);
    char name[32], invoice[16];
    std::snprintf(name, sizeof name, "Customer %03u", customer);
    std::snprintf(invoice, sizeof invoice, "R%06u", 100000u + i / 3);
    const double value = double(500 + rnd.Below(250000)) / 100.0;
    const xb::Date date = xb::Date::FromYmd(2008, int(1 + rnd.Below(12)), int(1 + rnd.Below(28)));
    if (!w.Append({Value::Number(customer, 0), Value::Text(name),
                   Value::Text(kProducts[rnd.Below(10)]), Value::Text(invoice),
                   Value::Number(value, 2), Value::FromDate(date)}))
      return "a value does not fit its field";
  }
  return w.Write(path);
}

}  // namespace samples
