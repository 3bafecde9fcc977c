#include "workbook/replace_file.h"

namespace wb {

namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

// An existing target must be replaceable: a read-only workbook is refused and kept, and
// one that another program holds open is reported as in use (a sharing violation), the
// cause a later replacement would hide behind a plain "access denied".
xb::Status TargetReplaceable(platform::Env* env, const std::string& path) {
  const int code = env->CheckReplaceable(path);
  if (code == platform::kOk) return {};
  if (code == platform::kSharingViolation)
    return xb::Status::Failure(
        code, "\"" + path + "\" is in use by another program: " + env->ErrorText(code));
  if (code == platform::kAccessDenied)
    return xb::Status::Failure(
        code, "\"" + path + "\" is read-only and is kept as it is: " + env->ErrorText(code));
  return xb::Status::Failure(code, "Cannot replace \"" + path + "\": " + env->ErrorText(code));
}

}  // namespace

xb::Status ReplacementFile::Open(const std::string& path) {
  env_ = platform::CurrentEnv();
  path_ = path;
  const std::string dir = DirectoryOf(path);
  if (xb::Status target = TargetReplaceable(env_, path); !target.ok()) return target;
  // The temporary file is created as its name is chosen, so the cause of a failure (a
  // directory without write access) is the one reported.
  const int code = env_->CreateTempFile(dir, "~xl", &temporary_, &file_);
  if (code != platform::kOk) {
    temporary_.clear();
    return xb::Status::Failure(code,
                               "Cannot create a file in \"" + dir + "\": " + env_->ErrorText(code));
  }
  written_ = 0;
  open_ = true;
  return {};
}

bool ReplacementFile::Write(const void* data, size_t size) {
  if (!open_ || write_code_ != platform::kOk) return false;
  const int code = file_->WriteAt(written_, data, size);
  if (code != platform::kOk) {
    write_code_ = code;
    return false;
  }
  written_ += int64_t(size);
  return true;
}

xb::Status ReplacementFile::Commit() {
  if (!open_) return xb::Status::Failure(platform::kWriteFault, "The file is not open");
  if (write_code_ != platform::kOk) {
    xb::Status failed = xb::Status::Failure(
        write_code_, "Cannot write \"" + temporary_ + "\": " + env_->ErrorText(write_code_));
    Discard();
    return failed;
  }
  const int synced = file_->Sync();
  file_.reset();
  if (synced != platform::kOk) {
    xb::Status failed = xb::Status::Failure(
        synced, "Cannot write \"" + temporary_ + "\": " + env_->ErrorText(synced));
    Discard();
    return failed;
  }
  // The target is checked again: another program may have opened it meanwhile.
  if (xb::Status target = TargetReplaceable(env_, path_); !target.ok()) {
    Discard();
    return target;
  }
  if (const int code = env_->Replace(temporary_, path_); code != platform::kOk) {
    Discard();
    return xb::Status::Failure(code, "Cannot replace \"" + path_ + "\": " + env_->ErrorText(code));
  }
  open_ = false;
  temporary_.clear();
  return {};
}

void ReplacementFile::Discard() {
  file_.reset();
  if (!temporary_.empty()) {
    env_->Remove(temporary_);
    temporary_.clear();
  }
  open_ = false;
}

ReplacementFile::~ReplacementFile() {
  Discard();
}

}  // namespace wb
