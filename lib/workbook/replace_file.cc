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
bool TargetReplaceable(platform::Env* env, const std::string& path, std::string* error) {
  const int code = env->CheckReplaceable(path);
  if (code == platform::kOk) return true;
  if (code == platform::kSharingViolation)
    *error = "\"" + path + "\" is in use by another program: " + env->ErrorText(code);
  else if (code == platform::kAccessDenied)
    *error = "\"" + path + "\" is read-only and is kept as it is: " + env->ErrorText(code);
  else
    *error = "Cannot replace \"" + path + "\": " + env->ErrorText(code);
  return false;
}

}  // namespace

bool ReplacementFile::Open(const std::string& path, std::string* error) {
  env_ = platform::CurrentEnv();
  path_ = path;
  const std::string dir = DirectoryOf(path);
  if (!TargetReplaceable(env_, path, error)) return false;
  // The temporary file is created as its name is chosen, so the cause of a failure (a
  // directory without write access) is the one reported.
  const int code = env_->CreateTempFile(dir, "~xl", &temporary_, &file_);
  if (code != platform::kOk) {
    *error = "Cannot create a file in \"" + dir + "\": " + env_->ErrorText(code);
    temporary_.clear();
    return false;
  }
  written_ = 0;
  open_ = true;
  return true;
}

bool ReplacementFile::Write(const void* data, size_t size) {
  if (!open_ || !write_error_.empty()) return false;
  const int code = file_->WriteAt(written_, data, size);
  if (code != platform::kOk) {
    write_error_ = env_->ErrorText(code);
    return false;
  }
  written_ += int64_t(size);
  return true;
}

bool ReplacementFile::Commit(std::string* error) {
  if (!open_) {
    *error = "The file is not open";
    return false;
  }
  if (!write_error_.empty()) {
    *error = "Cannot write \"" + temporary_ + "\": " + write_error_;
    Discard();
    return false;
  }
  const int synced = file_->Sync();
  file_.reset();
  if (synced != platform::kOk) {
    *error = "Cannot write \"" + temporary_ + "\": " + env_->ErrorText(synced);
    Discard();
    return false;
  }
  // The target is checked again: another program may have opened it meanwhile.
  if (!TargetReplaceable(env_, path_, error)) {
    Discard();
    return false;
  }
  if (const int code = env_->Replace(temporary_, path_); code != platform::kOk) {
    *error = "Cannot replace \"" + path_ + "\": " + env_->ErrorText(code);
    Discard();
    return false;
  }
  open_ = false;
  temporary_.clear();
  return true;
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
