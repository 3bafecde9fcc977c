// The key fast path against the key closures: for every field width and every byte
// value at every position, the bytes taken from the record are the closure's key.
#include <string>
#include <vector>

#include "table_fixture.h"
#include "tables/area.h"
#include "tables/bytes.h"
#include "tables/key_fast.h"

namespace tables_test {
namespace {

using namespace tables;

class KeyFastTest : public TableTest {
 protected:
  // Writes a table of the given fields whose records hold exactly `records` (each the
  // bytes after the deletion flag), and opens it.
  void WriteRaw(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records) {
    TableSpec spec;
    spec.fields = fields;
    TableWriter w(spec);
    // The empty records only give an image with the right header and record count. Their bytes are
    // replaced below, so the raw bytes can hold values the writer would never format.
    for (size_t i = 0; i < records.size(); ++i) w.Append({});
    std::vector<uint8_t> image = w.TableImage();
    const size_t first = w.header().header_length, length = w.header().record_length;
    for (size_t i = 0; i < records.size(); ++i) {
      // Each record string must fill everything after the one-byte deletion flag. The flag stays
      // as the writer set it.
      ASSERT_EQ(records[i].size() + 1, length);
      std::copy(records[i].begin(), records[i].end(), image.begin() + long(first + i * length + 1));
    }
    // WriteRaw runs many times in loops, so the open K.DBF must be closed before it is rewritten.
    CloseAll();
    WriteBytes(Path("K.DBF"), image);
    ASSERT_TRUE(Open("K.DBF"));
  }

  // Compares the fast path with the closure on every record; returns the mismatches.
  int Differences(const KeyFunction& key, int key_length) {
    FastKey fast;
    // Every recipe used in these tests must compile. The refused recipes are tested separately at
    // the end.
    EXPECT_TRUE(fast.Compile(key, Current().header, key_length));
    int differences = 0;
    std::string ours(size_t(key_length), '\0');
    for (long r = 1; r <= RecCount(); ++r) {
      GoTo(r);
      // The closure's key is padded with blanks or cut to key_length, as the fast path's output
      // is; for example, "abc" with length 5 becomes "abc  ".
      std::string theirs = key()->text();
      theirs.resize(size_t(key_length), ' ');
      fast.Extract(Current().record(uint32_t(r)), reinterpret_cast<uint8_t*>(ours.data()));
      // Every mismatch is counted, but only the first five are reported, so the log stays
      // readable.
      if (ours != theirs && ++differences <= 5)
        ADD_FAILURE() << "record " << r << ": fast [" << ours << "] closure [" << theirs << "]";
    }
    return differences;
  }
};

TEST_F(KeyFastTest, StrOfNumericFieldsOfEveryWidthAndByte) {
  for (int width = 1; width <= 20; ++width) {
    for (int decimals : {0, 1, 2, 5}) {
      // Decimals that leave no room for a digit and the point are skipped: width 3 allows 1
      // decimal but not 2. The `decimals &&` keeps decimals 0 for width 1.
      if (decimals && decimals > width - 2) continue;
      SCOPED_TRACE("width " + std::to_string(width) + " decimals " + std::to_string(decimals));
      // Texts STR writes (a short one and a full one, of both signs), then each with one
      // byte replaced by every byte value.
      std::vector<std::string> bases = {StrInWidth(7.5, width, decimals),
                                        StrInWidth(-1234567890.125, width, decimals),
                                        std::string(size_t(width), ' ')};
      std::vector<std::string> records;
      for (const auto& base : bases) {
        records.push_back(base);
        // Each base gives 1 + width × 256 records; at width 20 that is 5121 per base, or 15363 in
        // all.
        for (int p = 0; p < width; ++p)
          for (int b = 0; b < 256; ++b) {
            std::string r = base;
            r[size_t(p)] = char(b);
            records.push_back(r);
          }
      }
      // Odd widths use F and even widths use N, so both numeric types are compared.
      WriteRaw({{"AMOUNT", width % 2 ? 'F' : 'N', width, decimals}}, records);
      EXPECT_EQ(Differences(KeyStr("AMOUNT"), width), 0);
    }
  }
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(KeyFastTest, LowerAndStoredTextOfEveryWidthAndByte) {
  for (int width = 1; width <= 254; ++width) {
    std::vector<std::string> records;
    for (int r = 0; r < 256; ++r) {
      std::string text(size_t(width), ' ');
      // Since 7 is odd, r × 7 mod 256 takes every value as r runs over 0 to 255. Each position
      // therefore holds every byte value in some record.
      for (int j = 0; j < width; ++j) text[size_t(j)] = char((r * 7 + j) % 256);  // every byte
      records.push_back(text);
    }
    WriteRaw({{"NAME", 'C', width, 0}}, records);
    // Fields wider than kMaxKeyLength have their key cut to that length.
    const int key_length = std::min(width, kMaxKeyLength);
    EXPECT_EQ(Differences(KeyLower("NAME"), key_length), 0) << width;
    EXPECT_EQ(Differences(KeyField("NAME"), key_length), 0) << width;
  }
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(KeyFastTest, JoinedKeysAndTheCutAt240) {
  std::vector<std::string> records;
  for (int r = 0; r < 256; ++r) {
    std::string rec;
    for (int j = 0; j < 300; ++j) rec += char((r * 11 + j) % 256);
    // The 300 bytes fill CUSTOMER (200) and INVOICE (100). ID_NR gets r − 100, which runs from
    // −100 to 155 and so includes negative numbers.
    records.push_back(rec + StrInWidth(r - 100, 5, 0));
  }
  WriteRaw({{"CUSTOMER", 'C', 200, 0}, {"INVOICE", 'C', 100, 0}, {"ID_NR", 'N', 5, 0}}, records);
  // 200 + 100 = 300 bytes are cut to 240.
  EXPECT_EQ(Differences(KeyConcat({KeyLower("CUSTOMER"), KeyField("INVOICE")}), 240), 0);
  // 5 + 200 = 205 bytes, which fits without a cut. The lowercase field name checks that the lookup
  // ignores case.
  EXPECT_EQ(Differences(KeyConcat({KeyStr("id_nr"), KeyLower("CUSTOMER")}), 205), 0);
  // A nested join gives 5 + 100 + 200 = 305 bytes, cut at 240.
  EXPECT_EQ(Differences(KeyConcat({KeyConcat({KeyStr("ID_NR"), KeyField("INVOICE")}),
                                   KeyLower("CUSTOMER")}),
                        240),
            0);
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(KeyFastTest, WhatTheBytesCannotGiveIsLeftToTheClosure) {
  TableSpec spec;
  spec.version = 0x30;
  spec.fields = {{"NAME", 'C', 8, 0}, {"COUNT", 'I', 0, 0}, {"NOTE", 'C', 4, 0, true}};
  TableWriter w(spec);
  w.Append({xb::Value::Text("a"), xb::Value::Number(1), xb::Value()});
  ASSERT_EQ(w.Write(Path("N.DBF")), "");
  ASSERT_TRUE(Open("N.DBF"));
  FastKey fast;
  const TableHeader& h = Current().header;
  // Each case below must make Compile return false, so the key falls back to the closure.
  EXPECT_FALSE(fast.Compile([] { return xb::Value::Text("x"); }, h, 1)) << "not a recipe";
  EXPECT_FALSE(fast.Compile(KeyStr("COUNT"), h, 11)) << "STR of an integer field";
  EXPECT_FALSE(fast.Compile(KeyLower("MISSING"), h, 1)) << "no such field";
  // The nullable NOTE field gives the table null flags, so even NAME's key is refused.
  EXPECT_FALSE(fast.Compile(KeyLower("NAME"), h, 8)) << "a table with null flags";
  EXPECT_FALSE(
      fast.Compile(KeyConcat({KeyLower("NAME"), [] { return xb::Value::Text("x"); }}), h, 9))
      << "a join with a closure of its own";
}

}  // namespace
}  // namespace tables_test
