// The document properties of a workbook file: the "\005SummaryInformation" property set
// of the compound file, with the title, the author and the creation time; the texts are
// kept in the workbook's code page, which the set names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workbook/workbook_data.h"

namespace wb {

struct DocumentProperties {
  std::string title;     // ANSI
  std::string author;    // ANSI
  uint64_t created = 0;  // 100-ns intervals since 1601-01-01 UTC (a Windows FILETIME)
  int code_page = 1252;  // of the texts
};

// The properties a saved workbook carries: the title is the text of the first sheet's
// top-left cell (its title line), empty when that cell holds no text.
DocumentProperties PropertiesOf(const WorkbookData& book, const std::string& author);

// The property-set stream, padded to 4096 bytes so that it lives in ordinary sectors.
std::vector<uint8_t> SummaryInformationStream(const DocumentProperties& properties);

}  // namespace wb
