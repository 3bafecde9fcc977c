/*
 * Sets up a worker's call-chain level: the meter and text line as named objects, total and cancel
 * passed by address as parameters, and NPOS and CFOUND from the export state as locals.
 */
#include "export/worker_frame.h"

namespace exporter {

void ShowWorkerVariables(xb::Frame& frame, const long& total, const bool& cancel,
                         const ExportState& state) {
  frame.Param({"OMETER", [] { return xb::NamedObject("TMETER"); }})
      .Param(xb::View("NTOTAL", &total))
      .Param({"OTEXT", [] { return xb::NamedObject("TSAY"); }})
      .Param(xb::View("LCANCEL", &cancel))
      .Local(xb::View("NPOS", &state.NPOS))
      .Local(xb::View("CFOUND", &state.CFOUND));
}

}  // namespace exporter
