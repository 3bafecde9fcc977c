// The shared-string table (SST) with its CONTINUE records and the EXTSST index.
// Texts are ANSI bytes of the given code page; each is stored compressed when all its
// characters are Latin-1, else as UTF-16.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/code_page.h"
#include "workbook/byte_buffer.h"
#include "workbook/workbook_data.h"

namespace wb {

// The shared strings of a stream: its text cells' texts, given by their places in the
// store in the order the cells are written, numbered as the SST lists them (each
// distinct text once, in the order it is first met). The views point into the store.
struct SharedStrings {
  std::vector<std::string_view> texts;  // the SST's texts
  std::vector<uint32_t> positions;      // per text cell, its text's position in texts
};
SharedStrings NumberSharedStrings(const CellTexts& store, const std::vector<uint64_t>& places);

// Appends SST (+ CONTINUE) and EXTSST to `out`. `total` is the number of LABELSST cells
// that refer to the table. Offsets in EXTSST are relative to the start of `out`, which
// must be the start of the Workbook stream.
void WriteSharedStrings(const std::vector<std::string_view>& texts, uint32_t total,
                        const xb::ByteToUnicode& page, ByteBuffer& out);

}  // namespace wb
