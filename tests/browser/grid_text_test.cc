// Both grids show table text converted from the table's DOS code page to Windows text,
// as the message boxes and the workbooks do; the stored bytes stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "main_dialog_harness.h"
#include "runtime/oem_text.h"
#include "tables/workarea.h"

namespace {

struct Walk {
  int records = 0;
  int converted = 0;  // records whose customer text changes in the conversion
  int mismatches = 0;
  std::string first_mismatch;
};

// Every record of the area: the grid column's text against the converted stored bytes.
Walk WalkCustomers(int area, const gui::TXBrwColumn& column) {
  Walk w;
  tables::SelectArea(area);
  const long saved = tables::RecNo();
  for (tables::GoTop(); !tables::Eof(); tables::Skip(1)) {
    const std::string stored = tables::FieldValue("CUSTOMER").text();
    const std::string expected = xb::TableTextToAnsi(stored, 437);
    const std::string shown = column.bStrData();
    ++w.records;
    w.converted += expected != stored;
    if (shown != expected && w.mismatches++ == 0) w.first_mismatch = shown;
  }
  tables::GoTo(saved);
  tables::SelectArea(1);
  return w;
}

TEST(GridText, BothGridsShowDosTextAsWindowsText) {
  MainDialogHarness h(0, /*dos_customers=*/true);
  Walk upper, lower;
  std::string stored_upper;
  h.script().Settle(5);
  h.script().Do([&] {
    upper = WalkCustomers(1, *h.upper().aCols[1]);  // "Customer"
    lower = WalkCustomers(2, *h.lower().aCols[1]);  // the automatic CUSTOMER column
  });
  h.ClickButton(10);
  h.Run();
  ASSERT_EQ(h.script().timed_out_at(), "");
  for (const Walk* w : {&upper, &lower}) {
    EXPECT_GT(w->records, 0);
    EXPECT_GT(w->converted, 0) << "the fixture holds DOS characters";
    EXPECT_EQ(w->mismatches, 0) << w->first_mismatch;
  }
}

}  // namespace
