/*
 * Keeps each file as a Node of bytes keyed by its exact path, which every MemoryFile open shares;
 * the Node records its opens and lock ranges so Open and Lock apply the sharing and conflict rules
 * in memory. Injected faults are consumed by TakeFault, matched by operation and path suffix, and
 * either return a code or make reads and writes short. A capacity caps the bytes stored across all
 * files, and the clock moves only through SleepMicros.
 */
#include "platform/memory_env.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Shared by the path map and each open through shared_ptr, so a node moved by Replace keeps its
// opens.
struct MemoryEnv::Node {
  std::vector<uint8_t> bytes;
  // Bumped by writes, truncations, truncating opens and SetBytes, so ChangeStamp changes even when
  // the size does not.
  uint64_t writes = 0;
  struct Opened {
    const void* owner;
    bool shared;
  };
  // One entry per live MemoryFile, identified by its address.
  std::vector<Opened> opens;
  struct Range {
    const void* owner;
    int64_t offset, length;
    bool exclusive;
  };
  // An open may hold several ranges, including ones overlapping its own.
  std::vector<Range> locks;
};

namespace {

// A fault path matches any path that ends in it, so a bare file name hits that file in any
// directory.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class MemoryFile : public File {
 public:
  MemoryFile(MemoryEnv* env, std::string path, std::shared_ptr<MemoryEnv::Node> node, bool writable,
             bool shared)
      : env_(env), path_(std::move(path)), node_(std::move(node)), writable_(writable) {
    node_->opens.push_back({this, shared});
  }
  // Closing drops this open's entry and every lock it still holds.
  ~MemoryFile() override {
    auto& opens = node_->opens;
    opens.erase(
        std::remove_if(opens.begin(), opens.end(), [&](auto& o) { return o.owner == this; }),
        opens.end());
    auto& locks = node_->locks;
    locks.erase(
        std::remove_if(locks.begin(), locks.end(), [&](auto& l) { return l.owner == this; }),
        locks.end());
  }

  int64_t Size() override { return int64_t(node_->bytes.size()); }

  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    const auto& b = node_->bytes;
    // For example, with 10 bytes, offset 8 and n 5, take is 2.
    if (offset < 0 || uint64_t(offset) >= b.size()) return 0;
    size_t take = std::min(n, b.size() - size_t(offset));
    // A read fault halves the count, giving the short read a failure reports: 2 becomes 1.
    if (env_->TakeFault(MemoryEnv::Op::kRead, path_)) take /= 2;
    std::memcpy(buffer, b.data() + offset, take);
    return take;
  }

  int WriteAt(int64_t offset, const void* data, size_t n) override {
    if (!writable_) return kAccessDenied;
    size_t take = n;
    // A write fault still writes half the bytes and returns the fault's code.
    int code = env_->TakeFault(MemoryEnv::Op::kWrite, path_);
    if (code) take = n / 2;
    auto& b = node_->bytes;
    const int64_t end = offset + int64_t(take);
    // Only growth is checked. room is the end this file may reach: with capacity 100, 90 stored of
    // which this file has 30, room is 40; writing 20 at offset 30 ends at 50, so 10 bytes land and
    // 112 is returned.
    if (env_->capacity() >= 0 && end > int64_t(b.size())) {
      const int64_t room = env_->capacity() - env_->StoredBytes() + int64_t(b.size());
      if (end > room) {
        take = size_t(std::max<int64_t>(0, room - offset));
        code = kDiskFull;
      }
    }
    // Any gap before offset is filled with zeros.
    if (size_t(offset) + take > b.size()) b.resize(size_t(offset) + take, 0);
    std::memcpy(b.data() + offset, data, take);
    ++node_->writes;
    return code;
  }

  int Truncate(int64_t size) override {
    if (!writable_) return kAccessDenied;
    if (int code = env_->TakeFault(MemoryEnv::Op::kTruncate, path_)) return code;
    node_->bytes.resize(size_t(size), 0);
    ++node_->writes;
    return kOk;
  }

  // Only an injected fault can make Sync fail.
  int Sync() override { return env_->TakeFault(MemoryEnv::Op::kSync, path_); }

  uint64_t ChangeStamp() override { return node_->writes * 1099511628211u ^ node_->bytes.size(); }

  int Lock(int64_t offset, int64_t length, bool exclusive) override {
    if (exclusive && !writable_) return kAccessDenied;
    if (int code = env_->TakeFault(MemoryEnv::Op::kLock, path_)) return code;
    // Another open's range conflicts when it overlaps and either lock is exclusive: a shared hold
    // on 0..10 refuses an exclusive 5..15 with 33.
    for (const auto& l : node_->locks)
      if (l.owner != this && l.offset < offset + length && offset < l.offset + l.length &&
          (l.exclusive || exclusive))
        return kLockViolation;
    node_->locks.push_back({this, offset, length, exclusive});
    return kOk;
  }

  void Unlock(int64_t offset, int64_t length) override {
    auto& locks = node_->locks;
    for (auto it = locks.begin(); it != locks.end(); ++it)
      if (it->owner == this && it->offset == offset && it->length == length) {
        locks.erase(it);
        return;
      }
  }

 private:
  MemoryEnv* env_;
  std::string path_;
  std::shared_ptr<MemoryEnv::Node> node_;
  bool writable_;
};

}  // namespace

MemoryEnv::MemoryEnv() = default;
MemoryEnv::~MemoryEnv() = default;

void MemoryEnv::Inject(const Fault& fault) {
  faults_.push_back(fault);
}
void MemoryEnv::ClearFaults() {
  faults_.clear();
}
void MemoryEnv::SetCapacity(int64_t bytes) {
  capacity_ = bytes;
}

// A fault with after left uses up that call and the search goes on, so a later fault may still
// fire; a negative times never runs out. With after 1 and times 1, the first call passes, the
// second fails, and the third passes.
int MemoryEnv::TakeFault(Op op, const std::string& path) {
  for (auto& f : faults_) {
    if (f.op != op || !EndsWith(path, f.path) || f.times == 0) continue;
    if (f.after > 0) {
      --f.after;
      continue;
    }
    if (f.times > 0) --f.times;
    return f.code;
  }
  return kOk;
}

int64_t MemoryEnv::StoredBytes() const {
  int64_t total = 0;
  for (const auto& [path, node] : files_) total += int64_t(node->bytes.size());
  return total;
}

// Sets content directly, creating the file; capacity and faults do not apply.
void MemoryEnv::SetBytes(const std::string& path, std::vector<uint8_t> bytes) {
  auto& node = files_[path];
  if (!node) node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  ++node->writes;
}

std::vector<uint8_t> MemoryEnv::Bytes(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::vector<uint8_t>() : it->second->bytes;
}

std::vector<std::string> MemoryEnv::Paths() const {
  std::vector<std::string> out;
  for (const auto& [path, node] : files_) out.push_back(path);
  return out;
}

int MemoryEnv::Open(const std::string& path, OpenMode mode, bool shared,
                    std::unique_ptr<File>* out) {
  // Taken before the lookup, so it fires even for a missing path.
  if (int code = TakeFault(Op::kOpen, path)) return code;
  auto it = files_.find(path);
  if (it == files_.end()) {
    if (mode == OpenMode::kRead || mode == OpenMode::kReadWrite) return kNotFound;
    it = files_.emplace(path, std::make_shared<Node>()).first;
  }
  Node& node = *it->second;
  // Any existing open refuses this one unless both are shared.
  for (const auto& o : node.opens)
    if (!o.shared || !shared) return kSharingViolation;
  // Emptied only once the sharing check has let this open in.
  if (mode == OpenMode::kTruncate) {
    node.bytes.clear();
    ++node.writes;
  }
  *out = std::make_unique<MemoryFile>(this, path, it->second, mode != OpenMode::kRead, shared);
  return kOk;
}

int MemoryEnv::Replace(const std::string& from, const std::string& to) {
  // The fault is matched on the target path.
  if (int code = TakeFault(Op::kReplace, to)) return code;
  auto it = files_.find(from);
  if (it == files_.end()) return kNotFound;
  if (auto target = files_.find(to); target != files_.end() && !target->second->opens.empty())
    return kAccessDenied;  // an open target cannot be replaced, as on Windows
  // The node moves with its opens, which now write to the file at to.
  files_[to] = it->second;
  files_.erase(from);
  return kOk;
}

int MemoryEnv::Remove(const std::string& path) {
  if (int code = TakeFault(Op::kRemove, path)) return code;
  auto it = files_.find(path);
  if (it == files_.end()) return kNotFound;
  if (!it->second->opens.empty()) return kAccessDenied;
  files_.erase(it);
  return kOk;
}

bool MemoryEnv::FileExists(const std::string& path) {
  return files_.count(path) != 0;
}

int MemoryEnv::FileSize(const std::string& path, int64_t* size) {
  auto it = files_.find(path);
  if (it == files_.end()) return kNotFound;
  *size = int64_t(it->second->bytes.size());
  return kOk;
}

int MemoryEnv::CreateTempFile(const std::string& dir, const std::string& prefix, std::string* path,
                              std::unique_ptr<File>* out) {
  // Matched on dir and prefix as given, while the name uses "." for an empty dir.
  if (int code = TakeFault(Op::kCreateTemp, dir + "/" + prefix)) return code;
  std::string name;
  // The counter climbs until a free name is found, for example "./t1" and then "./t2".
  do {
    name = (dir.empty() ? std::string(".") : dir) + "/" + prefix + std::to_string(++temp_counter_);
  } while (files_.count(name));
  *path = name;
  return Open(name, OpenMode::kTruncate, false, out);
}

int64_t MemoryEnv::NowMicros() {
  return now_;
}

std::string MemoryEnv::ErrorText(int code) {
  return "in-memory file error (" + std::to_string(code) + ")";
}

void MemoryEnv::SleepMicros(int64_t micros) {
  // Negative pauses leave the clock unchanged.
  now_ += std::max<int64_t>(micros, 0);
}

}  // namespace platform
