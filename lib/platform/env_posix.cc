// The POSIX Env. Windows sharing rules are kept with open-file-description locks on a
// byte far past any data: a shared open holds a read lock there, an exclusive one a
// write lock, so opens exclude each other across processes and within one (such locks
// belong to the open, not to the process, and survive the closing of other opens).
//
// Files map their first bytes as on Windows. Unlike Windows, POSIX lets another program
// cut a file that is mapped, and a read of the view past the new end then raises SIGBUS.
// A guard catches that fault for our views: it puts a page of zeros where the read
// failed, so that the read completes, and marks the view cut. MappedPrefix then drops the
// view and answers none; the reader, who asks again after copying, reads the file
// instead and sees its new end.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {
namespace {

constexpr int64_t kShareLockOffset = 0x7FFFFFF0LL;

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;  // per-process locks where open-file locks are missing
#endif

int MapErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF:
      return kAccessDenied;
    case EAGAIN:
    case EBUSY:
      return kSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    default:
      return e;
  }
}

int SetLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  for (;;) {
    if (fcntl(fd, kSetLock, &fl) == 0) return kOk;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return kLockViolation;
    return MapErrno(errno);
  }
}

// The views the guard knows. A slot is claimed (used), filled, then published (start);
// the handler reads only published slots. Views come and go with open tables, so a
// fixed table is plenty; a file that finds no free slot reads without a view.
struct GuardedView {
  std::atomic<bool> used{false};
  std::atomic<uintptr_t> start{0};
  std::atomic<size_t> length{0};
  std::atomic<bool> cut{false};
};
constexpr size_t kGuardedViews = 256;
GuardedView guarded_views[kGuardedViews];
struct sigaction bus_error_before;
uintptr_t page_size = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  const int interrupted_errno = errno;  // the interrupted code's, whatever mmap does
  for (GuardedView& v : guarded_views) {
    const uintptr_t start = v.start.load(std::memory_order_acquire);
    if (start == 0 || at < start || at - start >= v.length.load(std::memory_order_relaxed))
      continue;
    void* page = reinterpret_cast<void*>(at & ~(page_size - 1));
    const bool patched = mmap(page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                              -1, 0) != MAP_FAILED;
    errno = interrupted_errno;
    if (!patched) break;
    v.cut.store(true, std::memory_order_relaxed);
    return;  // the read runs again, on zeros
  }
  // Not a view of ours: whatever handled the signal before does.
  if (bus_error_before.sa_flags & SA_SIGINFO) {
    bus_error_before.sa_sigaction(signal, info, context);
    return;
  }
  if (bus_error_before.sa_handler != SIG_DFL && bus_error_before.sa_handler != SIG_IGN) {
    bus_error_before.sa_handler(signal);
    return;
  }
  // The default action: the fault comes again and ends the process as it would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGBUS, &fallback, nullptr);
}

bool InstallBusErrorGuard() {
  static const bool installed = [] {
    const long size = sysconf(_SC_PAGESIZE);
    if (size > 0) page_size = uintptr_t(size);
    struct sigaction guard {};
    guard.sa_sigaction = OnBusError;
    guard.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&guard.sa_mask);
    return sigaction(SIGBUS, &guard, &bus_error_before) == 0;
  }();
  return installed;
}

// A published slot for the view, or null when every slot is taken.
GuardedView* Guard(const void* view, size_t length) {
  for (GuardedView& v : guarded_views) {
    bool free = false;
    if (!v.used.compare_exchange_strong(free, true)) continue;
    v.length.store(length, std::memory_order_relaxed);
    v.cut.store(false, std::memory_order_relaxed);
    v.start.store(reinterpret_cast<uintptr_t>(view), std::memory_order_release);
    return &v;
  }
  return nullptr;
}

void Unguard(GuardedView* v) {
  v->start.store(0, std::memory_order_release);
  v->used.store(false, std::memory_order_release);
}

class PosixFile : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  ~PosixFile() override {
    Unmap();
    ::close(fd_);
  }

  int64_t Size() override {
    struct stat st;
    return fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
  }

  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t got = pread(fd_, static_cast<char*>(buffer) + done, n - done, offset + int64_t(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += size_t(got);
    }
    return done;
  }

  int WriteAt(int64_t offset, const void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t put =
          pwrite(fd_, static_cast<const char*>(data) + done, n - done, offset + int64_t(done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return MapErrno(errno);
      if (put == 0) return kWriteFault;
      done += size_t(put);
    }
    return kOk;
  }

  int Truncate(int64_t size) override {
    Unmap();  // as on Windows, where a mapped file cannot be cut
    return ftruncate(fd_, size) == 0 ? kOk : MapErrno(errno);
  }

  int Sync() override { return fsync(fd_) == 0 ? kOk : MapErrno(errno); }

  uint64_t ChangeStamp() override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return 0;
    uint64_t ns = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    return ns * 1099511628211u ^ uint64_t(st.st_size);
  }

  int Lock(int64_t offset, int64_t length, bool exclusive) override {
    if (exclusive && !writable_) return kAccessDenied;
    return SetLock(fd_, exclusive ? F_WRLCK : F_RDLCK, offset, length);
  }

  void Unlock(int64_t offset, int64_t length) override { SetLock(fd_, F_UNLCK, offset, length); }

  int64_t MapPrefix(int64_t length) override {
    Unmap();
    // No longer than the file: a view past its end would fault at once.
    length = std::min(length, Size());
    if (length <= 0 || uint64_t(length) > SIZE_MAX || !InstallBusErrorGuard()) return 0;
    void* view = mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) return 0;
    guard_ = Guard(view, size_t(length));
    if (!guard_) {
      munmap(view, size_t(length));
      return 0;
    }
    view_ = static_cast<const uint8_t*>(view);
    view_length_ = length;
    return length;
  }

  const uint8_t* MappedPrefix(int64_t* length) override {
    if (guard_ && guard_->cut.load(std::memory_order_relaxed)) Unmap();
    *length = view_length_;
    return view_;
  }

 private:
  void Unmap() {
    if (!view_) return;
    Unguard(guard_);
    munmap(const_cast<uint8_t*>(view_), size_t(view_length_));
    guard_ = nullptr;
    view_ = nullptr;
    view_length_ = 0;
  }

  int fd_;
  bool writable_;
  const uint8_t* view_ = nullptr;
  int64_t view_length_ = 0;
  GuardedView* guard_ = nullptr;
};

// Takes the sharing lock of a fresh descriptor; closes it on failure.
int Share(int fd, bool shared, bool writable, std::unique_ptr<File>* out) {
  // A read-only descriptor cannot hold a write lock: an exclusive reader keeps others
  // from writing only.
  short type = shared || !writable ? F_RDLCK : F_WRLCK;
  int code = SetLock(fd, type, kShareLockOffset, 1);
  if (code != kOk) {
    ::close(fd);
    return code == kLockViolation ? kSharingViolation : code;
  }
  *out = std::make_unique<PosixFile>(fd, writable);
  return kOk;
}

class PosixEnv : public Env {
 public:
  int Open(const std::string& path, OpenMode mode, bool shared,
           std::unique_ptr<File>* out) override {
    int flags = mode == OpenMode::kRead ? O_RDONLY : O_RDWR;
    if (mode == OpenMode::kCreate || mode == OpenMode::kTruncate) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return MapErrno(errno);
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return kAccessDenied;
    }
    int code = Share(fd, shared, mode != OpenMode::kRead, out);
    // Emptied only once the sharing check has let this open in.
    if (code == kOk && mode == OpenMode::kTruncate && (*out)->Truncate(0) != kOk) {
      out->reset();
      return kAccessDenied;
    }
    return code;
  }

  int Replace(const std::string& from, const std::string& to) override {
    struct stat old;
    if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode))
      ::chmod(from.c_str(), old.st_mode & 07777);
    return ::rename(from.c_str(), to.c_str()) == 0 ? kOk : MapErrno(errno);
  }

  int Remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? kOk : MapErrno(errno);
  }

  bool FileExists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  int FileSize(const std::string& path, int64_t* size) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return MapErrno(errno);
    if (!S_ISREG(st.st_mode)) return kAccessDenied;
    *size = int64_t(st.st_size);
    return kOk;
  }

  int CreateTempFile(const std::string& dir, const std::string& prefix, std::string* path,
                     std::unique_ptr<File>* out) override {
    std::string pattern = (dir.empty() ? std::string(".") : dir) + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return MapErrno(errno);
    *path = name.data();
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);  // as a file made by open(2), not mkstemp's 0600
    int code = Share(fd, false, true, out);
    if (code != kOk) ::unlink(path->c_str());
    return code;
  }

  int64_t NowMicros() override {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  }

  std::string ErrorText(int code) override {
    const char* text = code == kNotFound           ? "No such file or directory"
                       : code == kAccessDenied     ? "Permission denied"
                       : code == kSharingViolation ? "The file is in use by another program"
                       : code == kLockViolation    ? "A part of the file is locked"
                       : code == kDiskFull         ? "No space left on device"
                       : code == kWriteFault       ? "Write fault"
                       : code == kReadFault        ? "Read fault"
                                                   : strerror(code);
    return std::string(text) + " (" + std::to_string(code) + ")";
  }

  void SleepMicros(int64_t micros) override {
    struct timespec ts {
      time_t(micros / 1000000), long(micros % 1000000) * 1000
    };
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

Env* SystemEnv() {
  static PosixEnv* const env = new PosixEnv;
  return env;
}

int SystemAnsiCodePage() {
  return 1252;
}

}  // namespace platform
