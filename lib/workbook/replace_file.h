// Writing a file without ever leaving a half-written one in its place: the content goes
// into a new temporary file in the target's directory, which then replaces the target in
// one rename. If anything fails, the old file is untouched and the temporary file removed.
// Files are reached through the platform Env current at Open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"
#include "runtime/status.h"
#include "workbook/compound_file.h"

namespace wb {

class ReplacementFile : public ByteSink {
 public:
  // Creates the temporary file beside `path` (ANSI text, Windows or POSIX form). A
  // failure's code is the system's error code, its message names the file and the cause.
  xb::Status Open(const std::string& path);
  bool Write(const void* data, size_t size) override;
  // Flushes, closes and renames over the target; a failed write before it is reported
  // here, and on any failure the temporary file is removed.
  xb::Status Commit();
  ~ReplacementFile() override;  // removes the temporary file unless committed

  const std::string& temporary_path() const { return temporary_; }

 private:
  void Discard();
  platform::Env* env_ = nullptr;
  std::unique_ptr<platform::File> file_;
  std::string path_, temporary_;
  int write_code_ = platform::kOk;  // the code of the first write that failed
  int64_t written_ = 0;
  bool open_ = false;
};

}  // namespace wb
