#include "workbook/workbook_file.h"

#include "workbook/biff_stream.h"
#include "workbook/compound_file.h"
#include "workbook/replace_file.h"
#include "workbook/summary_info.h"

namespace wb {

xb::Status SaveWorkbookFile(const WorkbookData& book, const std::string& path,
                            const std::string& user_name) {
  ByteBuffer stream;
  if (xb::Status built = BuildWorkbookStream(book, user_name, &stream); !built.ok()) return built;
  ReplacementFile file;
  if (xb::Status opened = file.Open(path); !opened.ok()) return opened;
  // A failed write is remembered by the file: Commit then reports it and removes the
  // temporary file.
  const std::vector<uint8_t> summary = SummaryInformationStream(PropertiesOf(book, user_name));
  WriteCompoundFile(stream.data(), stream.size(), file, summary);
  return file.Commit();
}

}  // namespace wb
