// Orders whose record numbers live in temporary files (the limits made small, so that
// the sample table's orders spill): they serve what orders held in memory serve, read
// from the index and built; a temporary file that fails is raised, the order then holds
// nothing, and the index file itself stays whole.
#include <algorithm>
#include <string>
#include <vector>

#include "memory_fixture.h"
#include "tables/recno_store.h"

namespace tables_test {
namespace {

using namespace tables;
using platform::MemoryEnv;
using Op = MemoryEnv::Op;

// 64 numbers in memory, then files read through two pages of 128 numbers; inverses in
// slices of 100 record numbers.
const RecnoLimits kSmall{.memory_bytes = 256,
                         .page_bytes = 512,
                         .cache_bytes = 1024,
                         .write_bytes = 100,
                         .inverse_slice_bytes = 400};

// Each order walked forwards and backwards, and each record gone to by number followed
// by the next one in the order.
struct Walks {
  std::vector<std::vector<long>> forwards, backwards, after_goto;
  bool operator==(const Walks&) const = default;
};

Walks WalkOrders() {
  Walks w;
  for (int order = 1; order <= OrderCount(); ++order) {
    SetOrder(order);
    w.forwards.emplace_back();
    for (GoTop(); !Eof(); Skip(1)) w.forwards.back().push_back(RecNo());
    w.backwards.emplace_back();
    for (GoBottom(); !Bof(); Skip(-1)) w.backwards.back().push_back(RecNo());
    w.after_goto.emplace_back();
    for (long r = 1; r <= RecCount(); ++r) {
      GoTo(r);
      w.after_goto.back().push_back(RecNo());
      Skip(1);
      w.after_goto.back().push_back(RecNo());
    }
  }
  SetOrder(0);
  return w;
}

size_t TemporaryFiles(const MemoryEnv& env) {
  const auto paths = env.Paths();
  return size_t(std::count_if(paths.begin(), paths.end(), [](const std::string& p) {
    return p.find("~xbord") != std::string::npos;
  }));
}

class OrderSpillTest : public MemoryTableTest {
 protected:
  void SetUp() override {
    MemoryTableTest::SetUp();
    WriteSamples();
    // The orders as held in memory, built and then read from the index.
    ASSERT_TRUE(Open("PRODUCT.DBF"));
    CreateSampleTags();
    held_ = WalkOrders();
    ASSERT_EQ(held_.forwards.size(), 3u);
    ASSERT_EQ(held_.forwards[0].size(), size_t(RecCount()));
    ASSERT_GT(RecCount(), 4 * 64);
    ASSERT_EQ(TemporaryFiles(env_), 0u);
    CloseAll();
  }
  void TearDown() override {
    SetDefaultRecnoLimits({});
    MemoryTableTest::TearDown();
  }
  Walks held_;
};

TEST_F(OrderSpillTest, SpilledOrdersServeWhatHeldOrdersServe) {
  for (bool spill : {false, true}) {
    const std::string name = spill ? "spilled" : "held";
    SetDefaultRecnoLimits(spill ? kSmall : RecnoLimits{});
    ASSERT_TRUE(Open("PRODUCT.DBF")) << name;
    EXPECT_EQ(WalkOrders(), held_) << name << ", read from the index";
    EXPECT_EQ(TemporaryFiles(env_), spill ? 6u : 0u) << name << ": numbers and inverses";
    CreateSampleTags();  // each build keeps the tags before it and reads them again
    EXPECT_EQ(WalkOrders(), held_) << name << ", built";
    CloseAll();
    EXPECT_EQ(TemporaryFiles(env_), 0u) << name << ": removed at close";
    EXPECT_TRUE(recorder_.errors.empty()) << name;
  }
}

// The temporary file of the lowest number: the first one made since the table opened.
std::string FirstTemporaryFile(const MemoryEnv& env) {
  std::string first;
  for (const std::string& p : env.Paths()) {
    const size_t at = p.find("~xbord");
    if (at == std::string::npos) continue;
    if (first.empty() ||
        std::stoi(p.substr(at + 6)) < std::stoi(first.substr(first.find("~xbord") + 6)))
      first = p;
  }
  return first;
}

TEST_F(OrderSpillTest, ATemporaryFileFailureIsRaisedAndTheOrderHoldsNothing) {
  enum class When { kOpen, kBuild, kRead };
  struct Case {
    const char* name;
    MemoryEnv::Fault fault;  // an empty path: the first temporary file, once made
    When when;
    int gen_code, sub_code;
    std::vector<bool> empty;  // per order
  } cases[] = {
      {"none made at open",
       {Op::kCreateTemp, "~xbord", 5, 0, -1},
       When::kOpen,
       24,
       1011,
       {1, 1, 1}},
      {"second not made at open",
       {Op::kCreateTemp, "~xbord", 5, 1, 1},
       When::kOpen,
       24,
       1011,
       {0, 1, 0}},
      {"none made while built",
       {Op::kCreateTemp, "~xbord", 5, 0, -1},
       When::kBuild,
       24,
       1011,
       {1, 1, 1}},
      // The first order's numbers, read back when it becomes the controlling order.
      {"first not read back", {Op::kRead, "", 30, 0, -1}, When::kRead, 23, 1010, {1, 0, 0}},
  };
  SetDefaultRecnoLimits(kSmall);
  for (const auto& c : cases) {
    recorder_.errors.clear();
    MemoryEnv::Fault fault = c.fault;
    if (c.when == When::kOpen) env_.Inject(fault);
    ASSERT_TRUE(Open("PRODUCT.DBF")) << c.name;
    if (c.when == When::kRead) {
      fault.path = FirstTemporaryFile(env_);
      ASSERT_FALSE(fault.path.empty()) << c.name;
    }
    if (c.when != When::kOpen) env_.Inject(fault);
    if (c.when == When::kBuild) CreateSampleTags();
    ASSERT_EQ(OrderCount(), 3) << c.name;
    for (int order = 1; order <= 3; ++order) {
      SetOrder(order);
      GoTop();
      EXPECT_EQ(Eof(), c.empty[size_t(order - 1)]) << c.name << " order " << order;
      if (!Eof()) {
        EXPECT_EQ(RecNo(), held_.forwards[size_t(order - 1)][0]) << c.name;
      }
    }
    ASSERT_FALSE(recorder_.errors.empty()) << c.name;
    for (const xb::Error& e : recorder_.errors) {
      EXPECT_EQ(e.gen_code, c.gen_code) << c.name;
      EXPECT_EQ(e.sub_code.number(), c.sub_code) << c.name;
      EXPECT_NE(e.description.text().find("temporary file of order"), std::string::npos) << c.name;
      EXPECT_TRUE(e.can_default) << c.name;
    }
    const size_t raised = recorder_.errors.size();
    WalkOrders();
    EXPECT_EQ(recorder_.errors.size(), raised) << c.name << ": raised once";
    CloseAll();
    env_.ClearFaults();
    EXPECT_EQ(TemporaryFiles(env_), 0u) << c.name;
    // The index file was never at stake: read again, every order is whole.
    ASSERT_TRUE(Open("PRODUCT.DBF")) << c.name;
    EXPECT_EQ(WalkOrders(), held_) << c.name;
    CloseAll();
  }
}

}  // namespace
}  // namespace tables_test
