// The platform seam: every file the program reads or writes, its byte-range locks,
// temporary files and the clock go through an Env. Three implementations: the system's
// (POSIX or Windows, chosen by the build), and an in-memory one for tests that can
// inject failures (memory_env.h).
//
// Contract:
//   - Failures are Windows-style error codes (the codes the error report shows):
//     0 success, 2 missing, 5 access denied, 32 sharing violation, 33 lock held,
//     112 disk full, other codes as the system gives them.
//   - Opens follow the Windows sharing rules on every system: a shared open lets other
//     shared opens in; an exclusive one keeps every other open out (32), also within one
//     process.
//   - Locks never block: Lock answers 33 at once when another open of the file holds a
//     conflicting range; waiting with a bound is the caller's business (the clock is
//     here so that tests need no real waiting).
//   - An Env and its files are used from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

constexpr int kOk = 0;
constexpr int kNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kDiskFull = 112;

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file
  kCreate,     // read-write, made empty when absent, kept when present
  kTruncate,   // read-write, made empty in any case
};

class File {
 public:
  virtual ~File() = default;
  // The current size; -1 when it cannot be had.
  virtual int64_t Size() = 0;
  // Reads up to n bytes at offset; returns the count read (short at end of file and on
  // a failure).
  virtual size_t ReadAt(int64_t offset, void* buffer, size_t n) = 0;
  // Writes all n bytes at offset; 0 or an error code (a short write is a failure).
  virtual int WriteAt(int64_t offset, const void* data, size_t n) = 0;
  virtual int Truncate(int64_t size) = 0;
  // Puts what was written on the disk (before a replace makes it the real file).
  virtual int Sync() = 0;
  // A value that changes whenever the file's content changes through any open of it
  // (by this process or another): size and modification time combined.
  virtual uint64_t ChangeStamp() = 0;
  // Byte-range locks (see the contract); Unlock releases a range this open holds.
  virtual int Lock(int64_t offset, int64_t length, bool exclusive) = 0;
  virtual void Unlock(int64_t offset, int64_t length) = 0;
  // A read-only view of the file's first `length` bytes (at most its size), so that reads
  // cost no system call each: under Wine a read is a round trip of several microseconds,
  // a look into the view a tenth of one. The view shows what any open of the file writes.
  // MapPrefix replaces the view this open had and returns the length now mapped (0: none;
  // an Env that cannot map always answers 0, and its files are read with ReadAt).
  // MappedPrefix gives the view and its length; ask for it again after MapPrefix and
  // Truncate (which drops it), never keep the pointer past them. Where another program
  // may cut a mapped file (POSIX), bytes copied from the view past the file's new end
  // read as zeros and the view is dropped: ask again after copying, and when the view
  // is gone read those bytes with ReadAt.
  virtual int64_t MapPrefix(int64_t length) {
    (void)length;
    return 0;
  }
  virtual const uint8_t* MappedPrefix(int64_t* length) {
    *length = 0;
    return nullptr;
  }
};

class Env {
 public:
  virtual ~Env() = default;
  virtual int Open(const std::string& path, OpenMode mode, bool shared,
                   std::unique_ptr<File>* out) = 0;
  // Renames from over to (replacing an existing file) in one step; the file keeps the
  // permissions of the one it replaces.
  virtual int Replace(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Whether an existing file could be written over now: 0 when it is absent or free, 5
  // when it is read-only (or otherwise not writable), 32 when another open holds it.
  // By default a write probe that shares nothing and changes nothing.
  virtual int CheckReplaceable(const std::string& path);
  // True for a regular file (a directory of that name is not a file).
  virtual bool FileExists(const std::string& path) = 0;
  virtual int FileSize(const std::string& path, int64_t* size) = 0;
  // Creates a new, empty file with a unique name starting with prefix in dir (opened
  // exclusively, read-write, with a new file's usual permissions) and gives its path.
  virtual int CreateTempFile(const std::string& dir, const std::string& prefix, std::string* path,
                             std::unique_ptr<File>* out) = 0;
  // A monotonic clock in microseconds, and a pause on it.
  virtual int64_t NowMicros() = 0;
  virtual void SleepMicros(int64_t micros) = 0;
  // The system's text for an error code, with the code: "Access is denied. (5)".
  virtual std::string ErrorText(int code) = 0;
};

// The system's Env (never destroyed).
Env* SystemEnv();
// The Env the program uses: the system's, unless a test installed another.
Env* CurrentEnv();
// Installs env for every later use; nullptr goes back to the system's.
void SetCurrentEnv(Env* env);

// The system's ANSI code page, the one Windows programs' texts are in (1252 where the
// system has none).
int SystemAnsiCodePage();

}  // namespace platform
