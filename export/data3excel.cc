// The product overview: per product a heading (its name in red), one row per sale with
// value and indented customer in blue, the value total in red, then an empty row.
#include "export/sheet_frame.h"
#include "export/worker_frame.h"
#include "runtime/call_chain.h"
#include "tables/workarea.h"

namespace exporter {

namespace {

const SheetSpec kProductsSheet = {
    {{"IPRODUCT", 20, "@", kAlignLeft},
     {"VALUE", 10, "@", kAlignRight},
     {"CUSTOMER", 30, "@", kAlignLeft}},
    "Product-Overview",
    "A1:C1",
    "A3:C3",
    {"Product", "Value", "Customer"},
    true,
    "PRODUCT",
    "\\Product.xls",
};

}  // namespace

// Same layout as the invoice overview, keyed on PRODUCT. From row 3, a product with three sales
// has its name and first sale on row 4 and further sales on rows 5 and 6. Its total goes on row 7,
// and row 8 stays empty.
void DATA3EXCEL(Meter& meter, long total, TextLine& text, bool& cancel, ExportRun& run) {
  XB_PROC("DATA3EXCEL");
  ExportState& s = run.state;
  ShowWorkerVariables(xb_frame_, total, cancel, s);
  xb_frame_.Local(xb::View("CPRODUCT", &s.CPRODUCT)).Local(xb::View("NVALUE", &s.NVALUE));
  SheetFrame frame(kProductsSheet, meter, total, text, cancel, run);
  frame.Prepare();
  XB_LINE();
  // Groups are runs of records whose stored PRODUCT text matches exactly; a product whose records
  // are not adjacent is split into several groups.
  s.CPRODUCT = FieldText("PRODUCT");
  while (!tables::Eof() && !frame.CancelRequested()) {
    XB_LINE();
    frame.row += 1;
    s.NVALUE = 0;
    text.SetText(frame.AnsiLTrimmed("PRODUCT"));
    frame.Select(frame.row, 1);
    frame.CellBold(frame.row, 1);
    frame.CellColor(frame.row, 1, kRed);
    frame.CellValue(frame.row, 1, xb::Value::Text(RTrim(frame.Ansi("PRODUCT"))));
    do {
      frame.CellColor(frame.row, 2, kBlue);
      frame.CellColor(frame.row, 3, kBlue);
      std::optional<double> value;
      frame.CellValue(frame.row, 2, xb::Value::Text(RecordValueText(&value)));
      // The customer is indented by five blanks under its product.
      frame.CellValue(frame.row, 3, xb::Value::Text("     " + frame.Ansi("CUSTOMER")));
      // The value is taken before RecordStep skips to the next record.
      s.NVALUE += value ? *value : FieldNumber("VALUE");
      frame.RecordStep([&] { frame.row += 1; });
    } while (!tables::Eof() && FieldEquals(s.CPRODUCT, "PRODUCT"));
    frame.CellBold(frame.row, 2);
    frame.CellColor(frame.row, 2, kRed);
    // The total is written with VALUE's decimals through GroupTotalText.
    frame.CellValue(frame.row, 2, xb::Value::Text(GroupTotalText(s.NVALUE)));
    frame.row += 1;
    s.CPRODUCT = FieldText("PRODUCT");
  }
  frame.Finish();
}

}  // namespace exporter
