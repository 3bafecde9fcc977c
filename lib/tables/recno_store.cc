/*
 * Keeps an order's record numbers in memory_ until memory_bytes worth are held. Spill then moves
 * them to a temporary file, after which appends gather in tail_ and Flush writes them after the
 * flushed_ numbers already in the file. Flushed numbers are read back through pages_, where page n
 * occupies slot n modulo the slot count and AtSlow fills it. Any failed write or read calls Lose,
 * which drops everything: size_ becomes 0, TakeFailure reports the cause once, and Clear forgets
 * it.
 */
#include "tables/recno_store.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace tables {

namespace {
RecnoLimits g_default_limits;

// The default 1 MiB gives 262144 entries; a limit under 4 bytes still gives 1.
size_t Entries(size_t bytes) {
  return std::max<size_t>(1, bytes / sizeof(uint32_t));
}
}  // namespace

RecnoLimits DefaultRecnoLimits() {
  return g_default_limits;
}

void SetDefaultRecnoLimits(const RecnoLimits& limits) {
  g_default_limits = limits;
}

struct RecnoStore::TempFile {
  platform::Env* env = nullptr;
  std::string path;
  std::unique_ptr<platform::File> file;
  ~TempFile() {
    file.reset();  // closed first: an open file cannot be removed everywhere
    // The path is empty when creation failed (Spill clears it), so nothing is removed then.
    if (!path.empty()) env->Remove(path);
  }
};

RecnoStore::RecnoStore(platform::Env* env, RecnoLimits limits)
    : env_(env), limits_(limits), page_shift_(0) {
  // The shift is the largest with 2^shift entries fitting the page, capped at 20. For example,
  // 4096 bytes gives 1024 entries: the loop stops at shift 10, because 2<<10 = 2048 exceeds 1024.
  while (page_shift_ < 20 && (size_t(2) << page_shift_) <= Entries(limits_.page_bytes))
    ++page_shift_;
}
RecnoStore::~RecnoStore() = default;
RecnoStore::RecnoStore(RecnoStore&&) noexcept = default;
RecnoStore& RecnoStore::operator=(RecnoStore&&) noexcept = default;

bool RecnoStore::AppendSlow(uint32_t recno) {
  if (failure_ != Failure::kNone) return false;  // a part is lost: nothing more is taken
  if (!file_) {
    const size_t limit = Entries(limits_.memory_bytes);
    if (memory_.size() < limit) {
      // Grown by hand so that the capacity never passes the limit.
      if (memory_.size() + 1 >= memory_.capacity())
        memory_.reserve(std::min(limit, std::max<size_t>(1024, memory_.capacity() * 2)));
      memory_.push_back(recno);
      ++size_;
      return true;
    }
    // The memory is full: spill, or, if the file cannot be made, drop everything without storing
    // recno.
    if (!Spill()) return Lose(Failure::kWrite), false;
  }
  tail_.push_back(recno);
  ++size_;
  // The tail is written once it reaches write_bytes worth (64 KiB: 16384 numbers).
  if (tail_.size() >= Entries(limits_.write_bytes) && !Flush()) return Lose(Failure::kWrite), false;
  return true;
}

// Moves the numbers held in memory to a new temporary file.
bool RecnoStore::Spill() {
  auto temp = std::make_unique<TempFile>();
  temp->env = env_ ? env_ : platform::CurrentEnv();
  std::error_code error;
  std::string dir = std::filesystem::temp_directory_path(error).string();
  // Without a temporary directory, the current one is used.
  if (error || dir.empty()) dir = ".";
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (temp->env->CreateTempFile(dir, "~xbord", &temp->path, &temp->file) != platform::kOk) {
    temp->path.clear();
    return false;
  }
  file_ = std::move(temp);
  // The slot count is cache_bytes over a page's bytes: 256 KiB >> 12 gives 64 pages of 1024
  // numbers.
  pages_ = std::vector<Page>(std::max<size_t>(1, limits_.cache_bytes >> (page_shift_ + 2)));
  // The numbers held so far become the tail and are written from the file's start, since flushed_
  // is 0.
  tail_ = std::move(memory_);
  memory_ = std::vector<uint32_t>();
  flushed_ = 0;
  const bool written = Flush();
  // The memory's capacity goes; appends gather in a tail of one write.
  tail_ = std::vector<uint32_t>();
  tail_.reserve(Entries(limits_.write_bytes));
  return written;
}

bool RecnoStore::Flush() {
  if (tail_.empty()) return true;
  if (file_->file->WriteAt(int64_t(flushed_) * int64_t(sizeof(uint32_t)), tail_.data(),
                           tail_.size() * sizeof(uint32_t)) != platform::kOk)
    return false;
  // flushed_ advances only after a successful write; on failure the caller calls Lose.
  flushed_ += uint32_t(tail_.size());
  tail_.clear();
  return true;
}

// Const because At and Read call it; every member it resets is mutable.
void RecnoStore::Lose(Failure why) const {
  pages_ = std::vector<Page>();
  file_.reset();
  memory_ = std::vector<uint32_t>();
  tail_ = std::vector<uint32_t>();
  size_ = flushed_ = 0;
  failure_ = why;
  reported_ = false;
}

void RecnoStore::Clear() {
  memory_ = std::vector<uint32_t>();
  tail_.clear();
  size_ = flushed_ = 0;
  // The file is kept, and appends then go to the tail from position 0.
  for (Page& p : pages_) p.number = UINT32_MAX;  // the file is written over from its start
  failure_ = Failure::kNone;
  reported_ = false;
}

uint32_t RecnoStore::AtSlow(uint32_t position) const {
  const uint32_t page = position >> page_shift_;
  Page& p = pages_[page % pages_.size()];
  const uint32_t first = page << page_shift_;
  // A last page may be short: with shift 10 and flushed_ 2500, page 2 starts at 2048 and reads 452
  // numbers. Only flushed positions reach here, because AtHand serves the tail.
  const uint32_t want = std::min(uint32_t(1) << page_shift_, flushed_ - first);
  if (!p.numbers) p.numbers = std::make_unique<uint32_t[]>(size_t(1) << page_shift_);
  const size_t bytes = want * sizeof(uint32_t);
  p.number = page;
  p.valid = 0;
  if (file_->file->ReadAt(int64_t(first) * int64_t(sizeof(uint32_t)), p.numbers.get(), bytes) !=
      bytes) {
    Lose(Failure::kRead);
    return 0;
  }
  p.valid = want;
  return p.numbers[position - first];
}

bool RecnoStore::Read(uint32_t position, uint32_t* out, size_t n) const {
  // The bound is written so that position + n never overflows.
  if (n > size_ || position > size_ - n) return false;
  if (!file_) {
    std::copy_n(memory_.data() + position, n, out);
    return true;
  }
  // The part below flushed_ comes from the file and the rest from the tail; for example, position
  // 2490, n 20 and flushed_ 2500 gives 10 numbers of each.
  const size_t from_file = position < flushed_ ? std::min<size_t>(n, flushed_ - position) : 0;
  if (from_file) {
    const size_t bytes = from_file * sizeof(uint32_t);
    if (file_->file->ReadAt(int64_t(position) * int64_t(sizeof(uint32_t)), out, bytes) != bytes) {
      Lose(Failure::kRead);
      return false;
    }
  }
  std::copy_n(tail_.data() + (position + from_file - flushed_), n - from_file, out + from_file);
  return true;
}

RecnoStore::Failure RecnoStore::TakeFailure() const {
  // Reports once; the failure stays set until Clear, so appends keep failing.
  if (failure_ == Failure::kNone || reported_) return Failure::kNone;
  reported_ = true;
  return failure_;
}

std::string RecnoStore::file_path() const {
  return file_ ? file_->path : std::string();
}

size_t RecnoStore::resident_bytes() const {
  size_t pages = 0;
  // Only slots that have allocated a buffer count, each holding 2^page_shift_ numbers.
  for (const Page& p : pages_) pages += p.numbers ? size_t(1) << page_shift_ : 0;
  return (memory_.capacity() + tail_.capacity() + pages) * sizeof(uint32_t);
}

}  // namespace tables
