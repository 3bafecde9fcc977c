#include "tables/key_sort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace tables {
namespace {

constexpr size_t kSmallBucket = 48;

struct Sorter {
  const uint8_t* keys;
  size_t length;
  std::vector<uint32_t> scratch;

  void SmallSort(uint32_t* first, uint32_t* last, size_t depth) {
    std::sort(first, last, [&](uint32_t x, uint32_t y) {
      int c = std::memcmp(keys + x * length + depth, keys + y * length + depth, length - depth);
      return c != 0 ? c < 0 : x < y;
    });
  }

  // Sorts [first, last), whose keys agree on their first `depth` bytes; the indexes
  // come in ascending order within equal keys, and the counting pass keeps that.
  void Sort(uint32_t* first, uint32_t* last, size_t depth) {
    while (true) {
      size_t n = size_t(last - first);
      if (n < 2 || depth >= length) return;
      if (n <= kSmallBucket) return SmallSort(first, last, depth);
      size_t count[257] = {};
      for (uint32_t* p = first; p != last; ++p) ++count[keys[*p * length + depth] + 1];
      // One bucket holding everything: go to the next byte without moving anything.
      if (std::find(count + 1, count + 257, n) != count + 257) {
        ++depth;
        continue;
      }
      for (int b = 1; b < 257; ++b) count[b] += count[b - 1];
      uint32_t* out = scratch.data();
      size_t start[256];
      for (int b = 0; b < 256; ++b) start[b] = count[b];
      for (uint32_t* p = first; p != last; ++p) out[count[keys[*p * length + depth]]++] = *p;
      std::copy(out, out + n, first);
      for (int b = 0; b < 256; ++b) {
        size_t begin = start[b], end = (b == 255) ? n : start[b + 1];
        if (end - begin > 1) Sort(first + begin, first + end, depth + 1);
      }
      return;
    }
  }
};

}  // namespace

std::vector<uint32_t> SortKeys(const uint8_t* keys, size_t length, uint32_t count) {
  std::vector<uint32_t> index(count);
  for (uint32_t i = 0; i < count; ++i) index[i] = i;
  Sorter s{keys, length, std::vector<uint32_t>(count)};
  if (count) s.Sort(index.data(), index.data() + count, 0);
  return index;
}

namespace {
// A run in the temporary file holds (key, record number) entries in key order.
constexpr size_t kReadBuffer = 64 * 1024;
std::atomic<uint64_t> g_sorter_serial{0};

int SeekTo(std::FILE* f, int64_t offset) {
#ifdef _WIN32
  return _fseeki64(f, offset, SEEK_SET);
#else
  return fseeko(f, off_t(offset), SEEK_SET);
#endif
}
}  // namespace

struct KeyRunSorter::Run {
  int64_t offset;     // first entry in the file
  uint32_t count;     // entries
  uint32_t next = 0;  // entries read from the file
  std::vector<uint8_t> buffer;
  size_t at = 0, filled = 0;  // entries in the buffer: current and held
};

KeyRunSorter::KeyRunSorter(size_t key_length, size_t budget_bytes)
    : length_(key_length), capacity_(std::max<size_t>(1, budget_bytes / key_length)) {}

KeyRunSorter::~KeyRunSorter() {
  if (file_) {
    std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

uint8_t* KeyRunSorter::Next() {
  if (held_ == capacity_ && !Spill()) return nullptr;
  if (keys_.size() < (held_ + 1) * length_)
    keys_.resize(std::min(capacity_, std::max<size_t>(held_ * 2, 1024)) * length_);
  ++total_;
  return keys_.data() + held_++ * length_;
}

// Sorts the keys held and appends them to the temporary file as one run.
bool KeyRunSorter::Spill() {
  if (failed_) return false;
  if (!file_) {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    const uint64_t stamp = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    path_ = (dir /
             ("xbkeys-" + std::to_string(stamp) + "-" + std::to_string(++g_sorter_serial) + ".tmp"))
                .string();
    file_ = error ? nullptr : std::fopen(path_.c_str(), "w+b");
    if (!file_) return !(failed_ = true);
  }
  const std::vector<uint32_t> order = SortKeys(keys_.data(), length_, held_);
  auto run = std::make_unique<Run>();
  run->offset = runs_.empty()
                    ? 0
                    : runs_.back()->offset + int64_t(runs_.back()->count) * int64_t(length_ + 4);
  run->count = held_;
  const uint32_t first_recno = total_ - held_ + 1;
  std::vector<uint8_t> out;
  out.reserve(kReadBuffer + length_ + 4);
  if (SeekTo(file_, run->offset) != 0) return !(failed_ = true);
  for (uint32_t i : order) {
    const uint8_t* k = keys_.data() + size_t(i) * length_;
    out.insert(out.end(), k, k + length_);
    const uint32_t recno = first_recno + i;
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&recno),
               reinterpret_cast<const uint8_t*>(&recno) + 4);
    if (out.size() >= kReadBuffer) {
      if (std::fwrite(out.data(), 1, out.size(), file_) != out.size()) return !(failed_ = true);
      out.clear();
    }
  }
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), file_) != out.size())
    return !(failed_ = true);
  runs_.push_back(std::move(run));
  held_ = 0;
  return true;
}

bool KeyRunSorter::Finish() {
  if (runs_.empty()) {
    order_ = SortKeys(keys_.data(), length_, held_);
    return Rewind();
  }
  if (held_ && !Spill()) return false;
  keys_.clear();
  keys_.shrink_to_fit();
  return Rewind();
}

// Reads the next buffer of a run; false when the run is used up or the file failed.
bool KeyRunSorter::Fill(size_t r) {
  Run& run = *runs_[r];
  const size_t entry = length_ + 4;
  const size_t n = std::min<size_t>(std::max<size_t>(1, kReadBuffer / entry), run.count - run.next);
  if (n == 0) return false;
  run.buffer.resize(n * entry);
  if (SeekTo(file_, run.offset + int64_t(run.next) * int64_t(entry)) != 0 ||
      std::fread(run.buffer.data(), entry, n, file_) != n) {
    failed_ = true;
    return false;
  }
  run.next += uint32_t(n);
  run.at = 0;
  run.filled = n;
  return true;
}

bool KeyRunSorter::Rewind() {
  read_ = 0;
  if (runs_.empty()) return !failed_;
  std::fflush(file_);
  heap_.clear();
  for (size_t r = 0; r < runs_.size(); ++r) {
    runs_[r]->next = 0;
    if (Fill(r)) heap_.push_back(r);
  }
  if (failed_) return false;
  auto later = [this](size_t a, size_t b) {  // heap order: the smallest key on top
    const uint8_t* ka = runs_[a]->buffer.data() + runs_[a]->at * (length_ + 4);
    const uint8_t* kb = runs_[b]->buffer.data() + runs_[b]->at * (length_ + 4);
    int c = std::memcmp(ka, kb, length_);
    return c != 0 ? c > 0 : a > b;  // earlier runs hold the lower record numbers
  };
  std::make_heap(heap_.begin(), heap_.end(), later);
  return true;
}

bool KeyRunSorter::Read(const uint8_t** key, uint32_t* recno) {
  if (runs_.empty()) {
    if (read_ >= order_.size()) return false;
    const uint32_t i = order_[read_++];
    *key = keys_.data() + size_t(i) * length_;
    *recno = i + 1;
    return true;
  }
  if (heap_.empty() || failed_) return false;
  auto later = [this](size_t a, size_t b) {
    const uint8_t* ka = runs_[a]->buffer.data() + runs_[a]->at * (length_ + 4);
    const uint8_t* kb = runs_[b]->buffer.data() + runs_[b]->at * (length_ + 4);
    int c = std::memcmp(ka, kb, length_);
    return c != 0 ? c > 0 : a > b;
  };
  // The entry handed out last stays valid until this call: advance its run now.
  if (read_ > 0) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const size_t r = heap_.back();
    Run& run = *runs_[r];
    if (++run.at == run.filled && !Fill(r)) {
      heap_.pop_back();
      if (failed_) return false;
    } else {
      std::push_heap(heap_.begin(), heap_.end(), later);
    }
    if (heap_.empty()) return false;
  }
  ++read_;
  const Run& top = *runs_[heap_.front()];
  const uint8_t* entry = top.buffer.data() + top.at * (length_ + 4);
  *key = entry;
  std::memcpy(recno, entry + length_, 4);
  return true;
}

}  // namespace tables
