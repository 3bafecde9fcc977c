// Saving through a temporary file on the in-memory Env: each file operation failing in
// turn leaves the old file byte for byte and no temporary file, with an error that names
// the file; without faults the new content replaces the old.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "workbook/replace_file.h"

namespace {

using platform::MemoryEnv;
using Op = MemoryEnv::Op;

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Writes `content` to dir/Matrix.xls in two pieces.
xb::Status Save(const std::string& content) {
  wb::ReplacementFile file;
  if (xb::Status opened = file.Open("dir/Matrix.xls"); !opened.ok()) return opened;
  const size_t half = content.size() / 2;
  file.Write(content.data(), half);
  file.Write(content.data() + half, content.size() - half);
  return file.Commit();
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentEnv(&env_);
    env_.SetBytes("dir/Matrix.xls", Bytes("old workbook"));
  }
  void TearDown() override { platform::SetCurrentEnv(nullptr); }
  MemoryEnv env_;
};

TEST_F(ReplaceFileTest, EachFaultKeepsTheOldFile) {
  struct Case {
    const char* name;
    MemoryEnv::Fault fault;
    int64_t capacity;
    int code;  // the system's error code the status carries
    const char* error_start;
  } cases[] = {
      {"temporary file", {Op::kCreateTemp, "", 5}, -1, 5, "Cannot create a file in \"dir\": "},
      {"short write", {Op::kWrite, "", 29, 1}, -1, 29, "Cannot write \"dir/~xl"},
      {"disk full", {}, 20, platform::kDiskFull, "Cannot write \"dir/~xl"},
      {"flush", {Op::kSync, "", 29}, -1, 29, "Cannot write \"dir/~xl"},
      {"replace", {Op::kReplace, "Matrix.xls", 5}, -1, 5, "Cannot replace \"dir/Matrix.xls\": "},
  };
  const std::string content(64, 'n');
  for (const auto& c : cases) {
    env_.ClearFaults();
    if (c.capacity < 0) env_.Inject(c.fault);
    env_.SetCapacity(c.capacity);
    const xb::Status saved = Save(content);
    EXPECT_EQ(saved.code(), c.code) << c.name;
    EXPECT_EQ(saved.message().rfind(c.error_start, 0), 0u) << c.name << ": " << saved.message();
    EXPECT_EQ(env_.Bytes("dir/Matrix.xls"), Bytes("old workbook")) << c.name;
    EXPECT_EQ(env_.Paths(), std::vector<std::string>{"dir/Matrix.xls"}) << c.name;
  }
  env_.ClearFaults();
  env_.SetCapacity(-1);
  EXPECT_EQ(Save(content).message(), "");
  EXPECT_EQ(env_.Bytes("dir/Matrix.xls"), Bytes(content));
  EXPECT_EQ(env_.Paths(), std::vector<std::string>{"dir/Matrix.xls"});
}

}  // namespace
