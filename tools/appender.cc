/*
 * Copies records within a table while other programs may have it open. The header's lengths and
 * original count are read once. Each pass then rereads the live count, copies record count modulo
 * that original count into the slot after the last record, adds the end mark and raises the count.
 * If the stop file already exists, no pass runs.
 */
#include "tools/appender.h"

#include <memory>
#include <vector>

#include "platform/env.h"
#include "tables/bytes.h"
#include "tables/dbf_format.h"

namespace samples {

std::string AppendUntilStopped(const std::string& path, int pause_ms, const std::string& stop_path,
                               uint32_t* appended) {
  *appended = 0;
  platform::Env* env = platform::SystemEnv();
  std::unique_ptr<platform::File> file;
  if (int code = env->Open(path, platform::OpenMode::kReadWrite, /*shared=*/true, &file))
    return "cannot open " + path + ": " + env->ErrorText(code);
  namespace L = tables::dbf_layout;
  uint8_t head[L::kHeaderSize];
  if (file->ReadAt(0, head, sizeof head) != sizeof head) return "cannot read the header";
  const uint32_t header = tables::GetLe16(head + L::kHeaderLength);
  const uint32_t length = tables::GetLe16(head + L::kRecordLength);
  const uint32_t originals = tables::GetLe32(head + L::kRecordCount);
  // Keeps the modulo below from dividing by zero.
  if (originals == 0 || length == 0) return "the table has no records to copy";
  std::vector<uint8_t> record(length + 1);
  while (!env->FileExists(stop_path)) {
    uint8_t count_bytes[4];
    if (file->ReadAt(L::kRecordCount, count_bytes, 4) != 4) return "cannot read the count";
    const uint32_t count = tables::GetLe32(count_bytes);
    // Example: with 3 originals and a count of 7, the source is zero-based record 1 and the copy
    // goes to slot 7.
    const int64_t source = int64_t(header) + int64_t(count % originals) * length;
    if (file->ReadAt(source, record.data(), length) != length) return "cannot read a record";
    record[length] = L::kEndOfFile;
    if (file->WriteAt(int64_t(header) + int64_t(count) * length, record.data(), record.size()))
      return "cannot write a record";
    tables::PutLe32(count_bytes, count + 1);
    if (file->WriteAt(L::kRecordCount, count_bytes, 4)) return "cannot write the count";
    ++*appended;
    env->SleepMicros(int64_t(pause_ms) * 1000);
  }
  return {};
}

}  // namespace samples
