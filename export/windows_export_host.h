// The export run's host on Windows (Windows builds only): the framework's progress
// dialog, its message boxes and its clipboard object, for the entries of export_run.h.
#pragma once

#include "export/export_run.h"

namespace exporter {

// One host for the whole run of the program.
ExportHost& WindowsExportHost();

}  // namespace exporter
