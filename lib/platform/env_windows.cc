// The Windows Env: share modes give the sharing rules, LockFileEx the byte-range locks.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include <algorithm>
#include <string>

#include "platform/env.h"

namespace platform {
namespace {

int MapError(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return kNotFound;
    case ERROR_ACCESS_DENIED:
      return kAccessDenied;
    case ERROR_SHARING_VIOLATION:
      return kSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return kLockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    default:
      return int(e);
  }
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = DWORD(uint64_t(offset));
  ov.OffsetHigh = DWORD(uint64_t(offset) >> 32);
  return ov;
}

class WindowsFile : public File {
 public:
  explicit WindowsFile(HANDLE h) : handle_(h) {}
  ~WindowsFile() override {
    Unmap();
    CloseHandle(handle_);
  }

  bool SeekTo(int64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) != 0;
  }

  int64_t Size() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(handle_, &size) ? int64_t(size.QuadPart) : -1;
  }

  // Reads and writes go to the file's position, set first, rather than to an offset in
  // an OVERLAPPED: with one, the system may have to post the finished call to an I/O
  // completion port, and Wine asks its server about that after every call, a round trip
  // each (tens of thousands in a big table's start-up). The file is used from one
  // thread (see env.h), so the position is ours between the two calls.
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    size_t done = 0;
    while (done < n) {
      if (!SeekTo(offset + int64_t(done))) break;
      DWORD chunk = DWORD(std::min<size_t>(n - done, 1 << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, static_cast<char*>(buffer) + done, chunk, &got, nullptr) || got == 0)
        break;
      done += got;
    }
    return done;
  }

  int WriteAt(int64_t offset, const void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      if (!SeekTo(offset + int64_t(done))) return MapError(GetLastError());
      DWORD chunk = DWORD(std::min<size_t>(n - done, 1 << 30));
      DWORD put = 0;
      if (!WriteFile(handle_, static_cast<const char*>(data) + done, chunk, &put, nullptr))
        return MapError(GetLastError());
      if (put == 0) return kWriteFault;
      done += put;
    }
    return kOk;
  }

  int Truncate(int64_t size) override {
    Unmap();  // a mapped file cannot be cut
    LARGE_INTEGER at;
    at.QuadPart = size;
    if (SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle_)) return kOk;
    return MapError(GetLastError());
  }

  int Sync() override { return FlushFileBuffers(handle_) ? kOk : MapError(GetLastError()); }

  uint64_t ChangeStamp() override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info)) return 0;
    uint64_t time =
        (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    uint64_t size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return time * 1099511628211u ^ size;
  }

  int Lock(int64_t offset, int64_t length, bool exclusive) override {
    OVERLAPPED ov = At(offset);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handle_, flags, 0, DWORD(uint64_t(length)), DWORD(uint64_t(length) >> 32), &ov))
      return kOk;
    DWORD e = GetLastError();
    return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? kLockViolation : MapError(e);
  }

  void Unlock(int64_t offset, int64_t length) override {
    OVERLAPPED ov = At(offset);
    UnlockFileEx(handle_, 0, DWORD(uint64_t(length)), DWORD(uint64_t(length) >> 32), &ov);
  }

  int64_t MapPrefix(int64_t length) override {
    Unmap();
    // A read-only mapping cannot be longer than the file: asked for more, it maps the file.
    length = std::min(length, Size());
    if (length <= 0 || uint64_t(length) > SIZE_MAX) return 0;
    // A read-only mapping no longer than the file: it never grows the file. The view keeps
    // the mapping object alive, so its handle is closed at once.
    HANDLE mapping =
        CreateFileMappingA(handle_, nullptr, PAGE_READONLY, DWORD(uint64_t(length) >> 32),
                           DWORD(uint64_t(length)), nullptr);
    if (!mapping) return 0;
    view_ =
        static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size_t(length)));
    CloseHandle(mapping);
    view_length_ = view_ ? length : 0;
    return view_length_;
  }

  const uint8_t* MappedPrefix(int64_t* length) override {
    *length = view_length_;
    return view_;
  }

 private:
  void Unmap() {
    if (view_) UnmapViewOfFile(view_);
    view_ = nullptr;
    view_length_ = 0;
  }

  HANDLE handle_;
  const uint8_t* view_ = nullptr;
  int64_t view_length_ = 0;
};

class WindowsEnv : public Env {
 public:
  int Open(const std::string& path, OpenMode mode, bool shared,
           std::unique_ptr<File>* out) override {
    DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD share = shared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    DWORD disposition = mode == OpenMode::kCreate     ? OPEN_ALWAYS
                        : mode == OpenMode::kTruncate ? CREATE_ALWAYS
                                                      : OPEN_EXISTING;
    HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return MapError(GetLastError());
    *out = std::make_unique<WindowsFile>(h);
    return kOk;
  }

  int Replace(const std::string& from, const std::string& to) override {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return kOk;
    return MapError(GetLastError());
  }

  int Remove(const std::string& path) override {
    return DeleteFileA(path.c_str()) ? kOk : MapError(GetLastError());
  }

  bool FileExists(const std::string& path) override {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }

  int FileSize(const std::string& path, int64_t* size) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
      return MapError(GetLastError());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return kAccessDenied;
    *size = int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return kOk;
  }

  int CreateTempFile(const std::string& dir, const std::string& prefix, std::string* path,
                     std::unique_ptr<File>* out) override {
    // The file is created as its name is chosen (a new file only, opened exclusively), so
    // the cause of a failure is the one reported: a directory without write access reads
    // as access denied, not as a missing path.
    const std::string base = (dir.empty() ? std::string(".") : dir) + "\\" + prefix;
    unsigned unique = (GetTickCount() ^ (GetCurrentProcessId() << 8)) & 0xFFFF;
    for (int attempt = 0; attempt <= 0xFFFF; ++attempt, unique = (unique + 1) & 0xFFFF) {
      char name[16];
      snprintf(name, sizeof name, "%04X.tmp", unique);
      HANDLE h = CreateFileA((base + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        *path = base + name;
        *out = std::make_unique<WindowsFile>(h);
        return kOk;
      }
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return MapError(e);
    }
    return kAccessDenied;
  }

  // A read-only file is refused by its mark (a write probe alone may pass where the mark
  // is not enforced); one that another program holds is found by a probe that shares
  // nothing and changes nothing.
  int CheckReplaceable(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return kOk;  // a new file
    if (attributes & FILE_ATTRIBUTE_READONLY) return kAccessDenied;
    HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return MapError(GetLastError());
    CloseHandle(probe);
    return kOk;
  }

  int64_t NowMicros() override {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return int64_t(now.QuadPart / frequency.QuadPart * 1000000 +
                   now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
  }

  void SleepMicros(int64_t micros) override { Sleep(DWORD((micros + 999) / 1000)); }

  std::string ErrorText(int code) override {
    char buffer[512] = {0};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             DWORD(code), 0, buffer, sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ' ||
                     buffer[n - 1] == '.'))
      buffer[--n] = 0;
    std::string text = n ? buffer : "system error";
    return text + " (" + std::to_string(code) + ")";
  }
};

}  // namespace

Env* SystemEnv() {
  static WindowsEnv* const env = new WindowsEnv;
  return env;
}

int SystemAnsiCodePage() {
  return int(GetACP());
}

}  // namespace platform
