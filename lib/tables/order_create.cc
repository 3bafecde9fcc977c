// Creating tags in the production index: probe each key, take every record's keys in
// one pass over the table, sort them (in runs past a memory budget, on two threads),
// then rewrite the index file once under its rebuild lock, keeping the other tags.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "runtime/call_chain.h"
#include "runtime/retry.h"
#include "tables/area.h"
#include "tables/index_pages.h"
#include "tables/key_fast.h"
#include "tables/key_sort.h"
#include "tables/workarea.h"

namespace tables {
namespace {

// Keys the tag builds of one pass hold in memory together; past it they go to sorted
// runs in a temporary file. Shared by the tags in proportion to their key lengths, so
// that each run holds as many keys whatever the number of tags built at once.
constexpr size_t kKeyMemoryBudget = size_t(32) << 20;

struct KeyShape {
  char type = 'C';
  int length = 0;
  uint8_t pad = ' ';
};

// The key bytes of one value; false when the value does not have the probed type.
bool KeyBytes(const xb::Value& v, const KeyShape& shape, uint8_t* out) {
  switch (shape.type) {
    case 'C': {
      if (!v.IsText()) return false;
      const std::string& s = v.text();
      std::memset(out, ' ', size_t(shape.length));
      std::memcpy(out, s.data(), std::min(s.size(), size_t(shape.length)));
      return true;
    }
    case 'N':
      if (!v.IsNumber()) return false;
      std::memcpy(out, NumberKey(v.number()).data(), 8);
      return true;
    case 'D':
      if (!v.IsDate()) return false;
      std::memcpy(out, NumberKey(double(v.date().julian)).data(), 8);
      return true;
    case 'L':
      if (!v.IsLogical()) return false;
      out[0] = v.logical() ? 'T' : 'F';
      return true;
  }
  return false;
}

bool RaiseKeyType(const char* what) {
  xb::Error e = xb::Error::Generic(xb::kErrDataType, kDriverName, kKeyTypeSubCode);
  e.operation = "CREATEORDER";
  e.description = xb::Value::Text(xb::GenericDescription(xb::kErrDataType) + ": " + what);
  e.can_default = true;
  xb::Raise(e);
  return false;
}

// The temporary file of a sort failed: a write error on it, default only.
void RaiseSortFile() {
  xb::Error e = xb::Error::Generic(xb::kErrWrite, kDriverName, kWriteSubCode);
  e.operation = "CREATEORDER";
  e.description = xb::Value::Text(xb::GenericDescription(xb::kErrWrite) +
                                  ": the temporary file of the key sort");
  e.can_default = true;
  xb::Raise(e);
}

// Step 1: the key of the empty record gives type and length.
bool ProbeKey(Area& a, const KeyFunction& key, KeyShape& shape) {
  uint32_t saved = a.pos;
  a.pos = a.count();
  const KeyResult key_value = key();
  a.pos = saved;
  if (!key_value) return false;  // its error is raised already
  const xb::Value& v = *key_value;
  if (v.IsText()) {
    shape = {'C', std::min<int>(int(v.text().size()), kMaxKeyLength), ' '};
    if (shape.length == 0) return RaiseKeyType("the key is empty");
  } else if (v.IsNumber()) {
    shape = {'N', 8, 0};
  } else if (v.IsDate()) {
    shape = {'D', 8, 0};
  } else if (v.IsLogical()) {
    shape = {'L', 1, ' '};
  } else {
    return RaiseKeyType("the key is not character, number, date or logical");
  }
  return true;
}

// Step 2: the production index file, opened (created when missing) with retry.
bool AttachIndex(Area& a, bool& attached_now) {
  if (a.index_attached) return true;
  a.index_path = CompanionPath(a.env, a.path, ".cdx");
  if (a.read_only) {
    xb::Error e = xb::Error::Generic(xb::kErrCreate, kDriverName, kIndexCreateSubCode);
    e.file_name = a.index_path;
    e.operation = "CREATEORDER";
    e.os_code = platform::kAccessDenied;
    e.can_retry = true;
    e.can_default = true;
    // A read-only table gets no index file: every retry meets the same refusal.
    return xb::RetryUntilDone(e, [] { return false; });
  }
  if (!OpenIndexFile(a, platform::OpenMode::kCreate, "CREATEORDER")) return false;
  a.index_attached = true;
  attached_now = true;
  return true;
}

std::string UpperTag(const std::string& tag) {
  std::string t = tag.substr(0, kTagNameLength);
  for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A tag being built: its request, its probed key and its keys.
struct Build {
  const TagRequest* request = nullptr;
  std::string name;
  KeyShape shape;
  FastKey fast;
  bool use_fast = false;
  std::unique_ptr<KeyRunSorter> sorter;
  std::unique_ptr<KeyRunSorter> later;  // the second half's keys, in a two-thread pass
  bool failed = false;
  RecnoStore recnos;  // in key order, filled while the file is built
};

// Records below which the pass keeps to one thread, and the bytes of records a thread
// takes at a time in the two-thread pass.
constexpr uint32_t kTwoThreadRecords = 100000;
constexpr size_t kChunkBytes = size_t(1) << 20;

std::unique_ptr<KeyRunSorter> NewSorter(const Build& b, size_t budget, size_t total_length,
                                        int threads, uint32_t first_recno, uint32_t count) {
  auto sorter = std::make_unique<KeyRunSorter>(
      size_t(b.shape.length), budget / total_length * size_t(b.shape.length), threads, first_recno);
  sorter->Expect(count);
  return sorter;
}

// One record's keys into `sorter` of each build (the build's own, or `later`'s).
void AddRecordKeys(Area& a, std::vector<Build>& builds, uint32_t r, bool later) {
  // Null for a record the file no longer holds (it shrank): its keys come from the
  // closures, which read it as empty.
  const uint8_t* record = a.record(r + 1);
  a.pos = r;
  for (auto& b : builds) {
    if (b.failed) continue;
    uint8_t* slot = (later ? b.later : b.sorter)->Next();
    if (!slot) {
      RaiseSortFile();
      b.failed = true;
    } else if (b.use_fast && record) {
      b.fast.Extract(record, slot);
    } else {
      const KeyResult key = b.request->key();
      if (!key)
        b.failed = true;  // its error is raised already
      else if (!KeyBytes(*key, b.shape, slot))
        b.failed = !RaiseKeyType("the key changes its type");
    }
  }
}

// Step 4 for every tag at once on one thread: one pass over the records, each key taken
// from the record bytes where the fast path allows, else from the closure; then the sorts,
// one tag after the other, each on two threads where the machine has them (the tags'
// sizes differ too much for one thread per tag to keep both busy).
void ComputeKeysOnOneThread(Area& a, std::vector<Build>& builds, size_t total_length) {
  const uint32_t n = a.count();
  const int threads = std::thread::hardware_concurrency() > 1 ? 2 : 1;
  for (auto& b : builds) b.sorter = NewSorter(b, kKeyMemoryBudget, total_length, threads, 1, n);
  for (uint32_t r = 0; r < n; ++r) {
    if (r % 65536 == 0) ReportBuildProgress(a, g_building_tag, r);
    AddRecordKeys(a, builds, r, false);
  }
  ReportBuildProgress(a, g_building_tag, n);
  for (auto& b : builds)
    if (!b.failed && !b.sorter->Finish()) {
      RaiseSortFile();
      b.failed = true;
    }
}

// The keys of a stretch of records whose bytes lie side by side, into one half's sorters.
// Runs on either thread: it touches only that half's sorters and `failed` (a sorter whose
// temporary file failed; raised later, on the calling thread).
void ExtractStretch(std::vector<Build>& builds, bool later, const uint8_t* records,
                    size_t record_length, uint32_t count, std::vector<char>& failed) {
  for (uint32_t i = 0; i < count; ++i, records += record_length)
    for (size_t k = 0; k < builds.size(); ++k) {
      if (failed[k]) continue;
      uint8_t* slot = (later ? builds[k].later : builds[k].sorter)->Next();
      if (slot)
        builds[k].fast.Extract(records, slot);
      else
        failed[k] = 1;
    }
}

// A second thread that runs the caller's jobs one at a time, beside the caller's own:
// many short jobs without starting a thread for each (under Wine a start costs more
// than a stretch of keys).
class SideThread {
 public:
  SideThread() : thread_([this] { Loop(); }) {}
  ~SideThread() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  SideThread(const SideThread&) = delete;
  SideThread& operator=(const SideThread&) = delete;

  // Runs here() on this thread and there() on the side thread at the same time; an
  // exception of either (out of memory) reaches the caller once both are done.
  template <typename Here>
  void RunBeside(Here here, std::function<void()> there) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      job_ = std::move(there);
      done_ = false;
      thrown_ = nullptr;
    }
    changed_.notify_all();
    const std::exception_ptr mine = Caught(here);
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return done_; });
    if (mine) std::rethrow_exception(mine);
    if (thrown_) std::rethrow_exception(thrown_);
  }

 private:
  // What f threw, for the other thread to raise; null when it returned.
  template <typename F>
  static std::exception_ptr Caught(F& f) {
    try {
      f();
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return stop_ || job_; });
        if (stop_) return;
        job = std::move(job_);
        job_ = nullptr;
      }
      const std::exception_ptr thrown = Caught(job);
      {
        std::lock_guard<std::mutex> hold(lock_);
        thrown_ = thrown;
        done_ = true;
      }
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool done_ = true, stop_ = false;
  std::exception_ptr thrown_;
  std::thread thread_;  // last: it starts with the members above in place
};

// Step 4 on two threads, when every key comes from the record bytes: each thread takes
// the keys of half the records and sorts them into runs of its own, and the second
// half's runs are then handed to the first half's sorter, which merges them all. The
// file is read on this thread only (an Env's files belong to one thread), a stretch of
// each half at a time; a record the file no longer holds ends its half's stretches,
// and the rest of that half goes through the closures here, as on one thread.
void ComputeKeysOnTwoThreads(Area& a, std::vector<Build>& builds, size_t total_length,
                             SideThread& side) {
  const uint32_t n = a.count(), middle = n / 2;
  for (auto& b : builds) {
    b.sorter = NewSorter(b, kKeyMemoryBudget / 2, total_length, 1, 1, middle);
    b.later = NewSorter(b, kKeyMemoryBudget / 2, total_length, 1, middle + 1, n - middle);
  }
  const size_t length = a.header.record_length;
  const uint32_t stretch = uint32_t(std::max<size_t>(1, kChunkBytes / length));
  std::vector<uint8_t> first_bytes(size_t(stretch) * length), second_bytes(first_bytes.size());
  std::vector<char> first_failed(builds.size(), 0), second_failed(builds.size(), 0);
  uint32_t first_at = 0, second_at = middle;  // the next record of each half
  bool first_whole = true, second_whole = true;
  // Reads the next stretch of a half: its full records, 0 at the half's end or once the
  // file ended early.
  auto read = [&](uint32_t& at, uint32_t end, bool& whole, std::vector<uint8_t>& bytes) {
    if (!whole || at == end) return uint32_t(0);
    const uint32_t want = std::min(stretch, end - at);
    const int64_t offset = int64_t(a.header.header_length) + int64_t(at) * int64_t(length);
    // A mapped view gives the bytes without a system call; past it one read takes the
    // whole stretch, which would only crowd the page cache.
    const size_t wanted = size_t(want) * length;
    const size_t read_bytes = offset + int64_t(wanted) <= a.table_cache.mapped_bytes()
                                  ? a.table_cache.Read(offset, bytes.data(), wanted)
                                  : a.table_file->ReadAt(offset, bytes.data(), wanted);
    const uint32_t got = uint32_t(read_bytes / length);
    whole = got == want;
    return got;
  };
  uint64_t reported = 0;
  ReportBuildProgress(a, g_building_tag, 0);
  for (;;) {
    // As often as one thread reports: each time another 65,536 records are done.
    const uint64_t done = uint64_t(first_at) + (second_at - middle);
    if (done / 65536 != reported / 65536) ReportBuildProgress(a, g_building_tag, reported = done);
    const uint32_t first_count = read(first_at, middle, first_whole, first_bytes);
    const uint32_t second_count = read(second_at, n, second_whole, second_bytes);
    if (first_count == 0 && second_count == 0) break;
    side.RunBeside(
        [&] {
          ExtractStretch(builds, false, first_bytes.data(), length, first_count, first_failed);
        },
        [&] {
          ExtractStretch(builds, true, second_bytes.data(), length, second_count, second_failed);
        });
    first_at += first_count;
    second_at += second_count;
  }
  for (size_t k = 0; k < builds.size(); ++k)
    if (first_failed[k] || second_failed[k]) {
      RaiseSortFile();
      builds[k].failed = true;
    }
  // What the file no longer held, as one thread does it.
  for (uint32_t r = first_at; r < middle; ++r) AddRecordKeys(a, builds, r, false);
  for (uint32_t r = second_at; r < n; ++r) AddRecordKeys(a, builds, r, true);
  ReportBuildProgress(a, g_building_tag, n);
  std::vector<char> first_sorted(builds.size(), 0), second_sorted(builds.size(), 0);
  side.RunBeside(
      [&] {
        for (size_t k = 0; k < builds.size(); ++k)
          first_sorted[k] = !builds[k].failed && builds[k].sorter->Finish();
      },
      [&] {
        for (size_t k = 0; k < builds.size(); ++k)
          second_sorted[k] = !builds[k].failed && builds[k].later->Finish();
      });
  for (size_t k = 0; k < builds.size(); ++k) {
    Build& b = builds[k];
    if (!b.failed && !(first_sorted[k] && second_sorted[k])) {
      RaiseSortFile();
      b.failed = true;
    }
    if (!b.failed) b.sorter->Append(*b.later);
    b.later.reset();
  }
}

// Step 4 (first half), for every tag at once: every record's keys, sorted. On two threads
// when the table is large enough to pay and every key comes from the record bytes.
void ComputeKeys(Area& a, std::vector<Build>& builds) {
  size_t total_length = 0;
  bool all_fast = true;
  for (const auto& b : builds) {
    total_length += size_t(b.shape.length);
    all_fast = all_fast && b.use_fast;
  }
  const uint32_t saved_pos = a.pos;
  const int saved_order = a.order;
  a.order = 0;
  std::unique_ptr<SideThread> side;
  if (all_fast && a.count() >= kTwoThreadRecords && std::thread::hardware_concurrency() > 1) {
    try {
      side = std::make_unique<SideThread>();
    } catch (const std::system_error&) {
      // no second thread to be had: one does it all
    }
  }
  if (side)
    ComputeKeysOnTwoThreads(a, builds, total_length, *side);
  else
    ComputeKeysOnOneThread(a, builds, total_length);
  a.pos = saved_pos;
  a.order = saved_order;
}

// The kept tags' pages, set aside in a temporary file beside the index: the index is
// rewritten in place, over pages the kept tags may still need. Reads through the spool
// map an old page to where it was set aside.
class KeptSpool {
 public:
  ~KeptSpool() {
    file_.reset();
    if (!path_.empty()) env_->Remove(path_);
  }

  // Copies every page of the kept tags; false when the temporary file failed.
  bool Fill(Area& a, const CdxFile& old, const std::vector<size_t>& kept) {
    env_ = a.env;
    const size_t slash = a.index_path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "." : a.index_path.substr(0, slash);
    if (env_->CreateTempFile(dir, "~xbtag", &path_, &file_) != platform::kOk) {
      path_.clear();
      return false;
    }
    uint8_t page[kCdxPage];
    auto copy = [&](uint32_t offset) {
      if (!old.read(offset, page)) return false;
      where_.push_back({offset, uint64_t(where_.size()) * kCdxPage});
      return file_->WriteAt(int64_t(where_.back().second), page, kCdxPage) == platform::kOk;
    };
    for (size_t k : kept) {
      const CdxTag& t = old.tags[k];
      if (!copy(t.header_offset) || !copy(t.header_offset + kCdxPage)) return false;
      for (uint32_t p : t.tree_pages)
        if (!copy(p)) return false;
    }
    std::sort(where_.begin(), where_.end());
    pages_ = std::make_unique<IndexPages>(file_.get());
    return true;
  }

  CdxPageReader Reader() {
    return [this](uint64_t offset, uint8_t* page) {
      auto it = std::lower_bound(where_.begin(), where_.end(), std::make_pair(offset, uint64_t(0)));
      return it != where_.end() && it->first == offset && pages_->Read(it->second, page);
    };
  }

 private:
  platform::Env* env_ = nullptr;
  std::string path_;
  std::unique_ptr<platform::File> file_;
  std::vector<std::pair<uint64_t, uint64_t>> where_;  // old offset -> spool offset
  std::unique_ptr<IndexPages> pages_;
};

// Steps 3 and 4 (second half), one try: under the exclusive rebuild lock, read the file
// as it is now (another process may have changed it), drop the tags of the new names,
// append the new ones and write the file back once, page by page. `kept` gets the
// orders of the old tags kept, in order. kOk when written; the OS code of a write that
// failed; nothing when the rewrite gave up with its error raised already.
std::optional<int> RewriteIndexOnce(Area& a, std::vector<Build*>& adds,
                                    std::vector<Order>& kept_orders) {
  // Default on a held lock skips the rebuild: the tags stay as they were.
  if (!LockRebuild(a, true, "CREATEORDER")) return std::nullopt;
  struct Unlock {
    Area& a;
    bool held = true;
    ~Unlock() {
      if (held) UnlockRebuild(a);
    }
  } unlock{a};
  IndexPages pages(a.index_file.get());
  CdxFile old;
  std::vector<std::string> replaced;
  for (const Build* b : adds) replaced.push_back(b->name);
  const int64_t old_size = a.index_file->Size();
  const bool have_old =  // else started afresh
      old_size > 0 && ParseCdx(uint64_t(old_size), pages.Reader(), old, replaced).ok();
  std::vector<size_t> kept;
  kept_orders.clear();
  if (have_old)
    for (size_t i = 0; i < old.tags.size(); ++i) {
      bool replaced = false;
      for (const Build* b : adds) replaced = replaced || old.tags[i].name == b->name;
      if (replaced) continue;
      kept.push_back(i);
      Order o;
      if (!ReadOrder(a, old, old.tags[i], o).ok())
        o.recnos.Clear();  // a kept tag out of step with this table: no records of its own
      kept_orders.push_back(std::move(o));
    }
  KeptSpool spool;
  int code = platform::kOk;
  if (!kept.empty()) {
    if (spool.Fill(a, old, kept))
      old.read = spool.Reader();
    else
      code = platform::kWriteFault;
  }
  std::vector<NewTag> tags(adds.size());
  std::vector<const NewTag*> tag_list;
  bool sorted = true;
  std::atomic<bool> rewound{true};  // the tags' keys are read on two threads
  for (size_t i = 0; i < adds.size(); ++i) {
    Build& b = *adds[i];
    sorted = b.sorter->Rewind() && sorted;  // a temporary file lost shows here, before writing
    b.recnos.Clear();
    NewTag& t = tags[i];
    t.name = b.name;
    t.key_text = b.request->key_text.substr(0, 250);
    t.key_length = b.shape.length;
    t.pad = b.shape.pad;
    t.unique = b.request->unique;
    t.max_recno = a.count();
    t.count = b.sorter->count();
    if (t.unique) {
      // Only the first record of each key: count them in a first reading.
      std::string last;
      size_t distinct = 0;
      const uint8_t* k;
      uint32_t r;
      while (b.sorter->Read(&k, &r)) {
        if (distinct && std::memcmp(last.data(), k, size_t(t.key_length)) == 0) continue;
        last.assign(reinterpret_cast<const char*>(k), size_t(t.key_length));
        ++distinct;
      }
      t.count = distinct;
    }
    // The writer reads the keys once, as it writes the tag; the order's record numbers
    // are kept as they come.
    auto last = std::make_shared<std::string>();
    t.rewind = [&b, &rewound, last] {
      if (!b.sorter->Rewind(true)) rewound = false;
      b.recnos.Clear();
      last->clear();
    };
    t.next = [&b, &t, &rewound, last](const uint8_t** key, uint32_t* recno) {
      for (;;) {
        if (!b.sorter->Read(key, recno)) {  // the temporary file failed
          rewound = false;
          static const uint8_t blanks[kMaxKeyLength] = {};
          *key = blanks;
          *recno = 0;
          return;
        }
        if (t.unique && !last->empty() &&
            std::memcmp(last->data(), *key, size_t(t.key_length)) == 0)
          continue;
        if (t.unique) last->assign(reinterpret_cast<const char*>(*key), size_t(t.key_length));
        b.recnos.Append(*recno);  // a failure is raised once written
        return;
      }
    };
    // Every key of a tag that is not unique: taken a block at a time.
    if (!t.unique)
      t.next_block = [&b, &rewound](const uint8_t** keys, const uint32_t** recnos) {
        const size_t n = b.sorter->ReadBlock(keys, recnos);
        if (n == 0) rewound = false;  // the temporary file failed
        for (size_t i = 0; i < n; ++i) b.recnos.Append((*recnos)[i]);
        return n;
      };
    tag_list.push_back(&t);
  }
  if (sorted && code == platform::kOk) {
    // The orders of the tags replaced stop matching the file now: their records are
    // let go before the new ones are gathered, so the two are never held together.
    for (Order& o : a.orders)
      if (std::find(replaced.begin(), replaced.end(), o.tag) != replaced.end()) o.Drop();
    // Orders not read at open are not read from a file that a failed rewrite may have
    // left half written: the area then has none.
    a.orders_deferred = false;
    uint64_t size = 0;
    code = WriteCdx(
        have_old ? &old : nullptr, kept, tag_list,
        [&a](uint64_t offset, const uint8_t* data, size_t n) {
          return a.index_file->WriteAt(int64_t(offset), data, n);
        },
        &size);
    if (code == platform::kOk) code = a.index_file->Truncate(int64_t(size));
    a.index_stamp = a.index_file->ChangeStamp();
    // Keys lost while the file was written: what it holds is not the tags, so it is
    // emptied (the next start rebuilds it) rather than left wrong.
    if (!rewound) a.index_file->Truncate(0);
    sorted = rewound;
  }
  UnlockRebuild(a);
  unlock.held = false;
  if (!sorted) {
    RaiseSortFile();
    return std::nullopt;
  }
  return code;
}

// The rewrite with the write-error protocol: a failed write raises 24 (retry and
// default). True when the file was written.
bool RewriteIndex(Area& a, std::vector<Build*>& adds, std::vector<Order>& kept_orders) {
  xb::Error e = xb::Error::Generic(xb::kErrWrite, kDriverName, kWriteSubCode);
  e.file_name = a.index_path;
  e.operation = "CREATEORDER";
  e.can_retry = true;
  e.can_default = true;
  bool gave_up = false;
  const bool written = xb::RetryUntilDone(e, [&] {
    const std::optional<int> code = RewriteIndexOnce(a, adds, kept_orders);
    gave_up = !code;
    if (code) e.os_code = *code;
    return gave_up || *code == platform::kOk;
  });
  return written && !gave_up;
}

// Step 5: the production-index mark, the only write to a table file.
void MarkProductionIndex(Area& a) {
  if (a.read_only || (a.header.table_flags & kProductionIndexFlag)) return;
  uint8_t flags = uint8_t(a.header.table_flags | kProductionIndexFlag);
  if (a.table_file->WriteAt(kTableFlagsOffset, &flags, 1) == platform::kOk) {
    a.header.table_flags = flags;
    a.table_cache.Invalidate();
  }
}

bool CreateOrdersOnce(const std::vector<TagRequest>& requests) {
  Area& a = Current();
  if (a.open) RefreshArea(a);  // the tags index the records counted now
  std::vector<Build> builds;
  bool attached_now = false;
  // Steps 1 and 2 tag by tag, in the order (and with the raises) of one call per tag.
  for (const auto& request : requests) {
    if (!a.open) {
      RaiseEmptyArea("CREATEORDER");
      continue;
    }
    if (!request.index_file.empty() || !request.key) {
      xb::Error e = xb::Error::Generic(xb::kErrUnsupported, kDriverName, kOtherIndexFileSubCode);
      e.operation = "CREATEORDER";
      e.file_name = request.index_file;
      e.can_default = true;
      xb::Raise(e);
      continue;
    }
    Build b;
    b.request = &request;
    b.name = UpperTag(request.tag);
    if (!ProbeKey(a, request.key, b.shape) || !AttachIndex(a, attached_now)) continue;
    b.use_fast = b.shape.type == 'C' && b.fast.Compile(request.key, a.header, b.shape.length);
    // A later request of the same name replaces this one, as it would replace its tag.
    std::erase_if(builds, [&](const Build& x) { return x.name == b.name; });
    builds.push_back(std::move(b));
  }
  if (builds.empty()) return false;
  g_building_tag.clear();
  for (const auto& b : builds) g_building_tag += (g_building_tag.empty() ? "" : ", ") + b.name;
  ComputeKeys(a, builds);
  std::vector<Build*> adds;
  for (auto& b : builds)
    if (!b.failed) adds.push_back(&b);
  if (adds.empty()) return false;
  std::vector<Order> orders;
  if (!RewriteIndex(a, adds, orders)) {
    // A failed write leaves the replaced orders empty (see RewriteIndex).
    if (a.order && a.pos >= a.orders[size_t(a.order - 1)].recnos.size()) a.pos = a.count();
    return false;
  }
  for (Build* b : adds) {
    Order o;
    o.tag = b->name;
    o.key_text = b->request->key_text.substr(0, 250);
    o.recnos = std::move(b->recnos);
    orders.push_back(std::move(o));
  }
  a.orders = std::move(orders);
  RaiseOrderFailures(a, "CREATEORDER");
  if (attached_now) MarkProductionIndex(a);
  a.order = int(a.orders.size());
  a.pos = 0;
  if (a.pos >= a.orders.back().recnos.size()) a.pos = a.count();
  a.bof = a.count() == 0;
  return adds.size() == requests.size();
}

}  // namespace

bool CreateOrders(const std::vector<TagRequest>& requests) {
  XB_LIBRARY_FUNCTION("CREATEORDER", kDriverName);
  Area& a = Current();
  const int saved_order = a.order;
  const uint32_t saved_pos = a.pos;
  xb::Error e = xb::Error::Generic(xb::kErrMem, kDriverName, kMemorySubCode);
  e.operation = "CREATEORDER";
  e.can_retry = true;
  e.can_default = true;
  bool created = false;
  const bool ran = xb::RetryUntilDone(e, [&] {
    try {
      created = CreateOrdersOnce(requests);
      return true;
    } catch (const std::bad_alloc&) {
      // Out of memory is a clear error, never a silent end: the tags are not built, the
      // area stays where it was.
      a.order = saved_order <= int(a.orders.size()) ? saved_order : 0;
      a.pos = saved_pos;
      const uint32_t size =
          a.order ? uint32_t(a.orders[size_t(a.order - 1)].recnos.size()) : a.count();
      if (a.pos >= size) a.pos = a.count();
      a.record_loaded = 0;
      e.file_name = a.index_path;
      return false;
    }
  });
  // Opened for this build and the index not rewritten: the tags it has are read now.
  if (a.orders_deferred && a.open && a.index_file && !ReadIndexOrders(a, /*wait=*/true).ok())
    a.orders.clear();
  a.orders_deferred = false;
  return ran && created;
}

bool CreateOrder(const std::string& index_file, const std::string& tag, const std::string& key_text,
                 KeyFunction key, bool unique) {
  return CreateOrders({TagRequest{index_file, tag, key_text, std::move(key), unique}});
}

}  // namespace tables
