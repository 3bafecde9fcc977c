/*
 * Writes an error report into the first free numbered log file in a directory, from ERROR_1.log
 * on. Once all kLogFileCount slots are taken, it removes them all and writes ERROR_1.log again.
 * File access goes through LogFileSystem, whose real implementation uses the platform environment.
 * The search runs under a handler that turns any run-time error into a break out of it.
 */
#include "errors/log_files.h"

#include <memory>

#include "platform/env.h"
#include "platform/system.h"
#include "runtime/error.h"
#include "runtime/sequence.h"

namespace errors {

namespace {

constexpr char kSeparator = platform::kPathSeparator;

class EnvFiles : public LogFileSystem {
 public:
  bool Exists(const std::string& path) override {
    // A directory of that name takes the slot too (its size is refused, not missing).
    int64_t size = 0;
    const int code = platform::CurrentEnv()->FileSize(path, &size);
    return code == platform::kOk || code == platform::kAccessDenied;
  }
  void Remove(const std::string& path) override { platform::CurrentEnv()->Remove(path); }
  bool Write(const std::string& path, const std::string& bytes) override {
    std::unique_ptr<platform::File> f;
    if (platform::CurrentEnv()->Open(path, platform::OpenMode::kTruncate, true, &f) !=
        platform::kOk)
      return false;
    return f->WriteAt(0, bytes.data(), bytes.size()) == platform::kOk;
  }
};

}  // namespace

LogFileSystem& RealLogFiles() {
  static EnvFiles files;
  return files;
}

std::string LogFileName(int n) {
  return "ERROR_" + std::to_string(n) + ".log";
}

std::string LogFilePath(const std::string& directory, int n) {
  return directory + kSeparator + LogFileName(n);
}

LogResult StoreReport(const std::string& directory, const std::string& report,
                      LogFileSystem& files) {
  LogResult result;
  const std::string content = report + kEndOfFile;
  // Any run-time error inside the step breaks out of it; the handler it replaces (the
  // fallback) is current again afterwards.
  xb::ErrorHandler kept = xb::SetErrorHandler([](xb::Error&) -> xb::Value { xb::DoBreak(); });
  xb::BeginSequence([&] {
    for (int n = 1; n <= kLogFileCount + 1; ++n) {
      int chosen = n;
      if (n <= kLogFileCount) {
        if (files.Exists(LogFilePath(directory, n))) continue;
      } else {
        // Every slot was taken, so all are removed and the numbering starts over at slot 1.
        for (int k = 1; k <= kLogFileCount; ++k) files.Remove(LogFilePath(directory, k));
        chosen = 1;
      }
      result.name = LogFileName(chosen);
      result.path = LogFilePath(directory, chosen);
      // A failed write still leaves the name and path set, so the dialog can name the slot as not
      // written.
      result.written = files.Write(result.path, content);
      break;
    }
  });
  // The kept handler is put back whether the sequence finished or broke out early.
  xb::SetErrorHandler(std::move(kept));
  return result;
}

}  // namespace errors
