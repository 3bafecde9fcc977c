/*
 * Runs one of three sheet exports over the table of work area 1. RunExport picks EXCEL_1, EXCEL_2
 * or EXCEL_3 by sample number, and each hands its worker to RunEntry. RunEntry refreshes and
 * counts the table, goes to the first record, builds CDATNAME1 from C_PFAD and the area's alias,
 * and opens the host clipboard. It then runs the worker inside the host's progress dialog, alerts
 * when LGESENDE was set, and closes the clipboard.
 */
#include "export/export_run.h"

#include <string>

#include "export/export_state.h"
#include "runtime/call_chain.h"
#include "shell/main_state.h"
#include "tables/workarea.h"

namespace exporter {

namespace {

using Worker = void (*)(Meter&, long, TextLine&, bool&, ExportRun&);

void RunEntry(const char* name, Worker worker, ExportHost& host) {
  XB_PROC(name);
  shell::MainState& main = *shell::Main();
  ExportState state;
  // The entry creates NTOTAL and OCLP; NPOS and CFOUND are its worker's.
  bool clipboard_open = false;
  auto clipboard = [&clipboard_open] {
    // OCLP shows the clipboard object only between OpenClipboard and CloseClipboard, and an empty
    // value otherwise.
    return clipboard_open ? xb::NamedObject("TCLIPBOARD") : xb::Value();
  };
  xb_frame_.Local(xb::View("NTOTAL", &state.NTOTAL)).Local({"OCLP", clipboard});
  XB_LINE();
  // Cleared first, so only a cancel of this run, which Finish records, leads to the alert.
  main.LGESENDE = false;
  tables::SelectArea(1);
  tables::Refresh();  // records other programs appended are counted and exported
  // Counted after Refresh so appended records are included; NTOTAL becomes the meter's total.
  state.NTOTAL = tables::RecCount();
  tables::GoTop();
  XB_LINE();
  main.CDATNAME1 = main.C_PFAD + "\\" + tables::Alias(1);
  host.OpenClipboard();
  clipboard_open = true;
  ExportRun run{main, state, host};
  const std::string title =
      "Total : " + std::to_string(state.NTOTAL) + " EXCEL-Products will be created ...";
  XB_LINE();
  host.RunMeter(
      [&](Meter& meter, TextLine& text, bool& cancel) {
        XB_PROC(std::string("(b)") + name);  // the entry's closure is a level of its own
        // The closure holds state and run, locals of this call, by reference.
        worker(meter, state.NTOTAL, text, cancel, run);
      },
      main.CDATNAME1 + "\r\n ", title);
  XB_LINE();
  if (main.LGESENDE) host.Alert("EXEL-Converting closed !", "ATTENTION");
  host.CloseClipboard();
  clipboard_open = false;
}

}  // namespace

void EXCEL_1(ExportHost& host) {
  RunEntry("EXCEL_1", DATA1EXC, host);
}
void EXCEL_2(ExportHost& host) {
  RunEntry("EXCEL_2", DATA2EXCEL, host);
}
void EXCEL_3(ExportHost& host) {
  RunEntry("EXCEL_3", DATA3EXCEL, host);
}

void RunExport(int sample, ExportHost& host) {
  switch (sample) {
    case 1:
      EXCEL_1(host);
      break;
    case 2:
      EXCEL_2(host);
      break;
    case 3:
      EXCEL_3(host);
      break;
    // Any other sample number does nothing.
    default:
      break;
  }
}

}  // namespace exporter
