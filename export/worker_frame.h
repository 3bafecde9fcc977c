// What a worker's level of the call chain shows: its four parameters (the meter, the
// total, the text line, the cancel flag) and the module-wide variables every worker
// creates (NPOS, CFOUND); each worker adds its own after them.
#pragma once

#include "export/export_state.h"
#include "runtime/call_chain.h"

namespace exporter {

// `total` and `cancel` are the worker's own parameters; the meter and the text line
// show as objects of their classes.
void ShowWorkerVariables(xb::Frame& frame, const long& total, const bool& cancel,
                         const ExportState& state);

}  // namespace exporter
