// Saving a workbook as an Excel 97-2003 file: the BIFF8 stream in a compound file,
// written to a temporary file that then replaces `path`.
#pragma once

#include <string>

#include "runtime/status.h"
#include "workbook/workbook_data.h"

namespace wb {

// A failure when the workbook is past a limit of the format (kPastFormatLimit of
// biff_stream.h) or the file cannot be written (the system's error code); the old file at
// `path`, if any, is then left as it was.
xb::Status SaveWorkbookFile(const WorkbookData& book, const std::string& path,
                            const std::string& user_name);

}  // namespace wb
