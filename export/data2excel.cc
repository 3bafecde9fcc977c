// The invoice overview: per customer a heading row (number and name in red), one row
// per invoice in blue, the value total in red under the last one, then an empty row.
#include "export/sheet_frame.h"
#include "export/worker_frame.h"
#include "runtime/call_chain.h"
#include "tables/workarea.h"

namespace exporter {

namespace {

const SheetSpec kInvoices = {
    {{"ID_NR", 5, "@", kAlignCenter},
     {"CUSTOMER", 12, "@", kAlignLeft},
     {"INVOICE", 12, "@", kAlignLeft},
     {"PRODUCT", 10, "@", kAlignLeft},
     {"VALUE", 10, "@", kAlignRight}},
    "Invoice-Overview",
    "A1:E1",
    "A3:E3",
    {"ID-No", "Customer", "Invoice", "Product", "Value"},
    false,
    "CUSTOMER",
    "\\Invoice.xls",
};

}  // namespace

// Rows, traced from row 3 after Prepare: a customer with two invoices has its heading and first
// invoice on row 4 and the second on row 5. Its total goes on row 6 and row 7 stays empty, so the
// next customer starts on row 8.
void DATA2EXCEL(Meter& meter, long total, TextLine& text, bool& cancel, ExportRun& run) {
  XB_PROC("DATA2EXCEL");
  ExportState& s = run.state;
  ShowWorkerVariables(xb_frame_, total, cancel, s);
  xb_frame_.Local(xb::View("CCUSTOMER", &s.CCUSTOMER)).Local(xb::View("NVALUE", &s.NVALUE));
  SheetFrame frame(kInvoices, meter, total, text, cancel, run);
  frame.Prepare();
  XB_LINE();
  // The key is the stored text with its blanks, and FieldEquals compares it exactly, so the
  // records of one customer must be consecutive.
  s.CCUSTOMER = FieldText("CUSTOMER");
  while (!tables::Eof() && !frame.CancelRequested()) {
    XB_LINE();
    frame.row += 1;
    s.NVALUE = 0;
    text.SetText(frame.AnsiLTrimmed("CUSTOMER"));
    frame.Select(frame.row, 1);
    frame.CellBold(frame.row, 1);
    frame.CellColor(frame.row, 1, kRed);
    frame.CellBold(frame.row, 2);
    frame.CellColor(frame.row, 2, kRed);
    frame.CellValue(frame.row, 1, xb::Value::Number(FieldNumber("ID_NR"), 0));
    frame.CellValue(frame.row, 2, xb::Value::Text(RTrim(frame.Ansi("CUSTOMER"))));
    do {
      for (int column = 3; column <= 5; ++column) frame.CellColor(frame.row, column, kBlue);
      frame.CellValue(frame.row, 3, xb::Value::Text(frame.Ansi("INVOICE")));
      frame.CellValue(frame.row, 4, xb::Value::Text(frame.Ansi("PRODUCT")));
      std::optional<double> value;
      frame.CellValue(frame.row, 5, xb::Value::Text(RecordValueText(&value)));
      // The number RecordValueText read is reused; VALUE is read again by name only when it handed
      // back none.
      s.NVALUE += value ? *value : FieldNumber("VALUE");
      // The row moves inside the step, so after the last invoice frame.row already points at the
      // total row.
      frame.RecordStep([&] { frame.row += 1; });
    } while (!tables::Eof() && FieldEquals(s.CCUSTOMER, "CUSTOMER"));
    frame.CellBold(frame.row, 5);
    frame.CellColor(frame.row, 5, kRed);
    frame.CellValue(frame.row, 5, xb::Value::Text(GroupTotalText(s.NVALUE)));
    frame.row += 1;
    s.CCUSTOMER = FieldText("CUSTOMER");
  }
  frame.Finish();
}

}  // namespace exporter
