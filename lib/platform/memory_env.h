// An Env that keeps its files in memory, for tests: the same sharing and lock rules as
// the system's, a clock that only moves when slept on (waits take no real time), and
// failures injected on demand for each kind of file operation.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

class MemoryEnv : public Env {
 public:
  enum class Op { kOpen, kRead, kWrite, kTruncate, kSync, kReplace, kRemove, kLock, kCreateTemp };

  // A failure of the matching operations on files whose path ends with `path` (empty:
  // any file); code must not be 0. A read fault gives a short read (half the bytes asked for); a
  // write fault writes half and then fails with `code`; the others fail with `code` at once.
  struct Fault {
    Op op = Op::kOpen;
    std::string path;
    int code = kAccessDenied;
    int after = 0;  // matching calls that still succeed first
    int times = 1;  // matching calls that then fail; -1: all of them
  };

  MemoryEnv();
  ~MemoryEnv() override;

  void Inject(const Fault& fault);
  void ClearFaults();
  // Total bytes the files may hold; a write beyond it stores what fits and fails with
  // kDiskFull. Negative: no limit.
  void SetCapacity(int64_t bytes);

  // Direct access to a file's bytes, as another program would see them.
  void SetBytes(const std::string& path, std::vector<uint8_t> bytes);
  std::vector<uint8_t> Bytes(const std::string& path) const;
  std::vector<std::string> Paths() const;

  int Open(const std::string& path, OpenMode mode, bool shared,
           std::unique_ptr<File>* out) override;
  int Replace(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  int FileSize(const std::string& path, int64_t* size) override;
  int CreateTempFile(const std::string& dir, const std::string& prefix, std::string* path,
                     std::unique_ptr<File>* out) override;
  int64_t NowMicros() override;
  void SleepMicros(int64_t micros) override;
  std::string ErrorText(int code) override;

  struct Node;  // one file's bytes, its opens and their locks
  // The fault code for this call of op on path, or 0 (counts the call).
  int TakeFault(Op op, const std::string& path);
  int64_t StoredBytes() const;
  int64_t capacity() const { return capacity_; }

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::vector<Fault> faults_;
  int64_t capacity_ = -1;
  int64_t now_ = 1000000;
  int temp_counter_ = 0;
};

}  // namespace platform
