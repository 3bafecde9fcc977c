// The shared-string table (SST) with its CONTINUE records and the EXTSST index.
// Texts are ANSI bytes of the given code page; each is stored compressed when all its
// characters are Latin-1, else as UTF-16.
#pragma once

#include <string>
#include <vector>

#include "runtime/code_page.h"
#include "workbook/byte_buffer.h"

namespace wb {

// Appends SST (+ CONTINUE) and EXTSST to `out`. `total` is the number of LABELSST cells
// that refer to the table. Offsets in EXTSST are relative to the start of `out`, which
// must be the start of the Workbook stream.
void WriteSharedStrings(const std::vector<const std::string*>& texts, uint32_t total,
                        const xb::ByteToUnicode& page, ByteBuffer& out);

}  // namespace wb
