// Memo files from arbitrary bytes: every block number, in range or not, either reads
// a memo inside the file, which can be shown as text, or reports why it cannot.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tables/bytes.h"
#include "tables/memo_file.h"
#include "value_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t block_size = 0;
  if (!tables::CheckMemoHeader(data, size, block_size).ok()) return 0;
  std::string text;
  // Block numbers from the header's next-free word and from the data itself.
  uint32_t blocks[] = {0,           1,
                       8,           size >= 4 ? tables::GetBe32(data) : 0,
                       0xFFFFFFFFu, size >= 12 ? tables::GetBe32(data + 8) : 0};
  for (uint32_t b : blocks) {
    if (tables::ReadMemo(data, size, b, text).ok() && text.size() > size) __builtin_trap();
  }
  size_t shown = 0;
  for (uint32_t b = 0; b < 64; ++b) {
    if (tables::ReadMemo(data, size, b, text).ok())
      shown += fuzz::ShowEverywhere(xb::Value::Memo(text), 10, 0);
  }
  fuzz::Keep(shown);
  return 0;
}
