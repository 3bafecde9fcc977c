// The store of an order's record numbers against a plain vector: held in memory, and
// spilled to a temporary file far larger than its page cache, walked forwards,
// backwards and at random; an order's positions by record number; and the temporary
// file failing at each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "tables/area.h"
#include "tables/recno_store.h"

namespace {

using platform::MemoryEnv;
using tables::Order;
using tables::RecnoLimits;
using tables::RecnoStore;
using Op = MemoryEnv::Op;

// A reproducible scramble of 1..n (a multiplicative step coprime with n), or of n
// numbers spread up to `spread` times further when spread > 1 (as a unique tag has).
std::vector<uint32_t> Scrambled(uint32_t n, uint32_t spread = 1) {
  std::vector<uint32_t> v(n);
  uint32_t step = 7919;
  while (n > 1 && std::gcd(step, n) != 1) ++step;
  for (uint32_t i = 0; i < n; ++i)
    v[i] = uint32_t((uint64_t(i) * step % n) * spread + 1 + i % spread);
  return v;
}

// 1024 numbers in memory, then pages of 128 numbers (512 bytes).
RecnoLimits Small(size_t cache_pages, size_t write_bytes, size_t slice_bytes = 4096) {
  return {.memory_bytes = 4096,
          .page_bytes = 512,
          .cache_bytes = cache_pages * 512,
          .write_bytes = write_bytes,
          .inverse_slice_bytes = slice_bytes};
}

void Fill(RecnoStore& store, const std::vector<uint32_t>& numbers) {
  for (uint32_t r : numbers) ASSERT_TRUE(store.Append(r));
}

enum class Walk { kForwards, kBackwards, kRandom };

void ExpectWalk(const RecnoStore& store, const std::vector<uint32_t>& want, Walk walk,
                const std::string& name) {
  ASSERT_EQ(store.size(), want.size()) << name;
  const uint32_t n = uint32_t(want.size());
  uint64_t seed = 12345;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t p = k;
    if (walk == Walk::kBackwards) p = n - 1 - k;
    if (walk == Walk::kRandom) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      p = uint32_t((seed >> 33) % n);
    }
    ASSERT_EQ(store.At(p), want[p]) << name << " at " << p;
  }
  // Whole passes read in blocks, across the file's end and the part still gathered.
  std::vector<uint32_t> block(777);
  for (uint32_t first = 0; first < n; first += 777) {
    const size_t count = std::min<size_t>(777, n - first);
    ASSERT_TRUE(store.Read(first, block.data(), count)) << name << " at " << first;
    ASSERT_TRUE(std::equal(block.begin(), block.begin() + long(count), want.begin() + first))
        << name << " block at " << first;
  }
  EXPECT_FALSE(store.Read(n, block.data(), 1)) << name << ": past the end";
  EXPECT_EQ(store.At(n), 0u) << name << ": past the end";
  EXPECT_EQ(store.TakeFailure(), RecnoStore::Failure::kNone) << name;
}

TEST(RecnoStore, ServesWhatWasAppendedInMemoryAndSpilled) {
  const RecnoLimits small = Small(2, 1000);
  const RecnoLimits one_page = Small(1, 4096);
  struct Case {
    const char* name;
    uint32_t count;
    RecnoLimits limits;
    bool spilled;
  } cases[] = {
      {"empty", 0, small, false},
      {"one number", 1, small, false},
      {"exactly the memory limit", 1024, small, false},
      {"one past the memory limit", 1025, small, true},
      // 313 pages through 2, written in 1000-byte pieces (not page-aligned).
      {"313 pages through two", 40000, small, true},
      {"313 pages through one", 40000, one_page, true},
      {"held in memory by default", 40000, RecnoLimits{}, false},
  };
  for (const auto& c : cases)
    for (Walk walk : {Walk::kForwards, Walk::kBackwards, Walk::kRandom}) {
      MemoryEnv env;
      const std::vector<uint32_t> want = Scrambled(c.count);
      {
        RecnoStore store(&env, c.limits);
        Fill(store, want);
        EXPECT_EQ(store.spilled(), c.spilled) << c.name;
        EXPECT_EQ(env.Paths().size(), c.spilled ? 1u : 0u) << c.name;
        ExpectWalk(store, want, walk, c.name);
        // Bounded: the memory limit, or the cache and one write's gathering.
        const size_t bound =
            c.spilled ? c.limits.cache_bytes + c.limits.write_bytes : c.limits.memory_bytes;
        EXPECT_LE(store.resident_bytes(), bound) << c.name;
        // Moved, as orders are between lists: still the same numbers.
        RecnoStore moved = std::move(store);
        ExpectWalk(moved, want, Walk::kForwards, std::string(c.name) + " moved");
      }
      EXPECT_TRUE(env.Paths().empty()) << c.name << ": the temporary file is removed";
    }
}

// The same through the system's files: the temporary file is made in the system's
// temporary directory and removed with the store.
TEST(RecnoStore, SpillsToAFileOfTheSystemAndRemovesIt) {
  platform::Env* env = platform::SystemEnv();
  const std::vector<uint32_t> want = Scrambled(40000);
  std::string path;
  {
    RecnoStore store(env, Small(2, 1000));
    Fill(store, want);
    path = store.file_path();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(env->FileExists(path)) << path;
    ExpectWalk(store, want, Walk::kRandom, "system file");
    ExpectWalk(store, want, Walk::kBackwards, "system file");
  }
  EXPECT_FALSE(env->FileExists(path)) << path;
}

// The index writer reads its keys twice: the store is emptied and filled again in
// between, and pages cached from the first filling must not show through.
TEST(RecnoStore, FilledAgainAfterClearServesTheNewNumbers) {
  MemoryEnv env;
  RecnoStore store(&env, Small(2, 1000));
  std::vector<uint32_t> first = Scrambled(30000);
  Fill(store, first);
  ExpectWalk(store, first, Walk::kRandom, "first filling");
  ASSERT_EQ(store.At(5000), first[5000]);  // its page is cached now
  store.Clear();
  EXPECT_EQ(store.size(), 0u);
  std::vector<uint32_t> second = first;
  std::reverse(second.begin(), second.end());
  second.resize(25000);
  Fill(store, second);
  EXPECT_EQ(store.At(5000), second[5000]) << "a page of the first filling";
  ExpectWalk(store, second, Walk::kForwards, "second filling");
}

// PositionOf against the vector's own search, for every record number around the
// order's, with the inverse made in one slice and in several, held and spilled.
TEST(RecnoStore, PositionOfFindsEveryRecordOfTheOrder) {
  struct Case {
    const char* name;
    std::vector<uint32_t> numbers;
    RecnoLimits limits;
  } cases[] = {
      {"empty order", {}, RecnoLimits{}},
      {"in memory, one slice", Scrambled(3000), RecnoLimits{}},
      {"spilled, slices of 1000", Scrambled(30000), Small(1, 1000, 4000)},
      // A unique tag: fewer records than the table, spread up to a far higher number.
      {"sparse, spilled inverse", Scrambled(2000, 9), Small(1, 512)},
      {"sparse, one slice", Scrambled(2000, 9), RecnoLimits{}},
  };
  for (const auto& c : cases) {
    MemoryEnv env;
    tables::SetDefaultRecnoLimits(c.limits);
    {
      Order order(&env);
      tables::SetDefaultRecnoLimits({});
      Fill(order.recnos, c.numbers);
      const uint32_t max =
          c.numbers.empty() ? 0 : *std::max_element(c.numbers.begin(), c.numbers.end());
      std::vector<uint32_t> want(size_t(max) + 3, uint32_t(c.numbers.size()));
      for (uint32_t i = 0; i < c.numbers.size(); ++i) want[c.numbers[i]] = i;
      for (uint32_t r = 0; r < want.size(); ++r)
        ASSERT_EQ(order.PositionOf(r), want[r]) << c.name << " record " << r;
      EXPECT_EQ(order.where_.TakeFailure(), RecnoStore::Failure::kNone) << c.name;
    }
    EXPECT_TRUE(env.Paths().empty()) << c.name;
  }
}

// The temporary file failing: the store lets every number go (never serving a part or
// a stale page), says so once, takes no more numbers, and leaves no file behind.
TEST(RecnoStore, ATemporaryFileFailureEmptiesTheStore) {
  struct Case {
    const char* name;
    MemoryEnv::Fault fault;
    RecnoStore::Failure failure;
    uint32_t failed_at;  // the append that fails; 0: reading fails
  } cases[] = {
      {"cannot be made", {Op::kCreateTemp, "~xbord", 5}, RecnoStore::Failure::kWrite, 1025},
      {"first write", {Op::kWrite, "", 112}, RecnoStore::Failure::kWrite, 1025},
      // Written: the 1024 held at the spill, then 250 at a time.
      {"third write", {Op::kWrite, "", 29, 2}, RecnoStore::Failure::kWrite, 1024 + 2 * 250},
      {"every read", {Op::kRead, "", 30, 0, -1}, RecnoStore::Failure::kRead, 0},
  };
  for (const auto& c : cases) {
    MemoryEnv env;
    const std::vector<uint32_t> numbers = Scrambled(20000);
    RecnoStore store(&env, Small(1, 1000));
    env.Inject(c.fault);
    uint32_t appended = 0;
    while (appended < numbers.size() && store.Append(numbers[appended])) ++appended;
    if (c.failed_at) {
      EXPECT_EQ(appended + 1, c.failed_at) << c.name;
    } else {
      EXPECT_EQ(appended, numbers.size()) << c.name;
      EXPECT_EQ(store.At(10000), 0u) << c.name << ": a read that fails gives no number";
    }
    EXPECT_EQ(store.size(), 0u) << c.name;
    EXPECT_EQ(store.At(0), 0u) << c.name;
    EXPECT_EQ(store.TakeFailure(), c.failure) << c.name;
    EXPECT_EQ(store.TakeFailure(), RecnoStore::Failure::kNone) << c.name << ": said once";
    EXPECT_FALSE(store.Append(1)) << c.name;
    EXPECT_EQ(store.size(), 0u) << c.name;
    env.ClearFaults();
    EXPECT_TRUE(env.Paths().empty()) << c.name;
    store.Clear();  // a new filling starts afresh
    Fill(store, numbers);
    ExpectWalk(store, numbers, Walk::kForwards, std::string(c.name) + ", filled again");
  }
}

}  // namespace
