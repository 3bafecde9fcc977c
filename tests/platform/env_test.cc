// The Env contract, checked on the system's Env (in a private directory) and on the
// in-memory one: sharing rules, byte-range locks, replace, remove, temporary files, the
// change stamp; then the in-memory Env's injected faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/env.h"
#include "platform/memory_env.h"

namespace {

using namespace platform;

// Turns a string into bytes for comparison with what MemoryEnv::Bytes holds.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Sizes the buffer by Size(), then cuts it to what ReadAt returned, so a short read shows as a
// shorter string rather than trailing zeros.
std::string ReadAll(File& f) {
  std::string out(size_t(f.Size()), '\0');
  out.resize(f.ReadAt(0, out.data(), out.size()));
  return out;
}

// The parameter picks the Env under test: true the in-memory one with a "mem" prefix, false the
// system one in a fresh directory under the temp path. Every test names files through Path, so
// they share nothing between instances.
class EnvContract : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      env_ = &memory_;
      dir_ = "mem";
    } else {
      env_ = SystemEnv();
      // The test name in the directory keeps the directories of different tests apart; TearDown
      // removes the whole tree.
      dir_ = (std::filesystem::temp_directory_path() /
              ("xbenv_" + std::to_string(std::rand()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .generic_string();
      std::filesystem::create_directories(dir_);
    }
  }
  void TearDown() override {
    // Only the system Env touches the disk; the in-memory files go away with the fixture.
    if (!GetParam()) std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Creates a file with this content and closes it.
  void Make(const std::string& name, const std::string& content) {
    // The file is closed when f leaves this scope, so tests may open it exclusively afterwards. A
    // failed ASSERT here returns from Make only, not from the calling test.
    std::unique_ptr<File> f;
    ASSERT_EQ(env_->Open(Path(name), OpenMode::kTruncate, false, &f), kOk);
    ASSERT_EQ(f->WriteAt(0, content.data(), content.size()), kOk);
  }
  MemoryEnv memory_;
  Env* env_ = nullptr;
  std::string dir_;
};

TEST_P(EnvContract, OpenModesReadAndWrite) {
  std::unique_ptr<File> f;
  // Neither kRead nor kReadWrite creates a missing file; kCreate does, and kTruncate also empties
  // an existing one.
  EXPECT_EQ(env_->Open(Path("a.dat"), OpenMode::kRead, true, &f), kNotFound);
  EXPECT_EQ(env_->Open(Path("a.dat"), OpenMode::kReadWrite, true, &f), kNotFound);
  EXPECT_FALSE(env_->FileExists(Path("a.dat")));
  ASSERT_EQ(env_->Open(Path("a.dat"), OpenMode::kCreate, true, &f), kOk);
  EXPECT_TRUE(env_->FileExists(Path("a.dat")));
  ASSERT_EQ(f->WriteAt(4, "tail", 4), kOk);  // a gap before is zero-filled
  EXPECT_EQ(f->Size(), 8);
  EXPECT_EQ(ReadAll(*f), std::string("\0\0\0\0tail", 8));
  char buf[8];
  EXPECT_EQ(f->ReadAt(6, buf, 8), 2u);  // short at the end
  EXPECT_EQ(f->ReadAt(20, buf, 8), 0u);
  // Cutting "\0\0\0\0tail" to 5 bytes leaves "\0\0\0\0t".
  ASSERT_EQ(f->Truncate(5), kOk);
  EXPECT_EQ(f->Size(), 5);
  f.reset();
  int64_t size = 0;
  ASSERT_EQ(env_->FileSize(Path("a.dat"), &size), kOk);
  EXPECT_EQ(size, 5);
  ASSERT_EQ(env_->Open(Path("a.dat"), OpenMode::kCreate, true, &f), kOk);
  EXPECT_EQ(f->Size(), 5);  // kCreate keeps what is there
  f.reset();
  ASSERT_EQ(env_->Open(Path("a.dat"), OpenMode::kTruncate, true, &f), kOk);
  EXPECT_EQ(f->Size(), 0);
  f.reset();
  ASSERT_EQ(env_->Open(Path("a.dat"), OpenMode::kRead, true, &f), kOk);
  EXPECT_NE(f->WriteAt(0, "x", 1), kOk);  // read-only
}

TEST_P(EnvContract, SharingRulesHoldWithinOneProcess) {
  Make("t.dbf", "data");
  // The second open is let in only when both opens allow sharing; an exclusive request on either
  // side gives kSharingViolation.
  struct Case {
    bool first_shared, second_shared;
    int second;
  } cases[] = {
      {true, true, kOk},
      {true, false, kSharingViolation},
      {false, true, kSharingViolation},
      {false, false, kSharingViolation},
  };
  for (const auto& c : cases) {
    std::unique_ptr<File> first, second;
    ASSERT_EQ(env_->Open(Path("t.dbf"), OpenMode::kReadWrite, c.first_shared, &first), kOk);
    EXPECT_EQ(env_->Open(Path("t.dbf"), OpenMode::kReadWrite, c.second_shared, &second), c.second)
        << c.first_shared << c.second_shared;
    second.reset();
    first.reset();
    // Once closed, an exclusive open is let in again.
    ASSERT_EQ(env_->Open(Path("t.dbf"), OpenMode::kReadWrite, false, &first), kOk);
  }
}

TEST_P(EnvContract, LocksConflictBetweenOpensAndNeverBlock) {
  Make("i.cdx", "index");
  std::unique_ptr<File> a, b;
  ASSERT_EQ(env_->Open(Path("i.cdx"), OpenMode::kReadWrite, true, &a), kOk);
  ASSERT_EQ(env_->Open(Path("i.cdx"), OpenMode::kReadWrite, true, &b), kOk);
  // The offset lies far beyond the five-byte file, so locks must work on bytes the file does not
  // hold.
  const int64_t at = 0x7FFFFFF8LL;
  ASSERT_EQ(a->Lock(at, 1, false), kOk);
  EXPECT_EQ(b->Lock(at, 1, false), kOk);     // readers share
  EXPECT_EQ(b->Lock(at + 1, 1, true), kOk);  // another byte
  b->Unlock(at + 1, 1);
  b->Unlock(at, 1);
  // An exclusive lock is refused while any other open holds a shared lock on that byte, even after
  // b has dropped its own.
  EXPECT_EQ(b->Lock(at, 1, true), kLockViolation);  // a reader holds it
  a->Unlock(at, 1);
  ASSERT_EQ(b->Lock(at, 1, true), kOk);
  // Against b's exclusive lock, a is refused both kinds at once with kLockViolation; no call waits
  // for the lock.
  EXPECT_EQ(a->Lock(at, 1, false), kLockViolation);
  EXPECT_EQ(a->Lock(at, 1, true), kLockViolation);
  b.reset();  // closing an open releases its locks
  EXPECT_EQ(a->Lock(at, 1, true), kOk);
}

TEST_P(EnvContract, ReplaceRemoveAndTemporaryFiles) {
  Make("old.xls", "old");
  std::string temp_path;
  std::unique_ptr<File> temp;
  // Two temporary files made with the same directory and prefix get distinct paths, and each
  // exists as soon as it is made.
  ASSERT_EQ(env_->CreateTempFile(dir_, "xb", &temp_path, &temp), kOk);
  std::string other_path;
  std::unique_ptr<File> other;
  ASSERT_EQ(env_->CreateTempFile(dir_, "xb", &other_path, &other), kOk);
  EXPECT_NE(temp_path, other_path);
  EXPECT_TRUE(env_->FileExists(temp_path));
  ASSERT_EQ(temp->WriteAt(0, "new", 3), kOk);
  // The temporary is closed before Replace moves it over old.xls; afterwards its own path is gone
  // and the target holds its bytes.
  temp.reset();
  ASSERT_EQ(env_->Replace(temp_path, Path("old.xls")), kOk);
  EXPECT_FALSE(env_->FileExists(temp_path));
  std::unique_ptr<File> f;
  ASSERT_EQ(env_->Open(Path("old.xls"), OpenMode::kRead, true, &f), kOk);
  EXPECT_EQ(ReadAll(*f), "new");
  f.reset();
  other.reset();
  // Removing the same path a second time reports kNotFound, and so does Replace from a source that
  // does not exist.
  EXPECT_EQ(env_->Remove(other_path), kOk);
  EXPECT_FALSE(env_->FileExists(other_path));
  EXPECT_EQ(env_->Remove(other_path), kNotFound);
  EXPECT_EQ(env_->Replace(Path("none"), Path("old.xls")), kNotFound);
}

TEST_P(EnvContract, ChangeStampFollowsWritesOfAnyOpen) {
  Make("s.dat", "12345678");
  std::unique_ptr<File> reader, writer;
  ASSERT_EQ(env_->Open(Path("s.dat"), OpenMode::kRead, true, &reader), kOk);
  ASSERT_EQ(env_->Open(Path("s.dat"), OpenMode::kReadWrite, true, &writer), kOk);
  // The stamp is read through one open while the other writes, so it has to follow changes made by
  // any open of the file.
  const uint64_t before = reader->ChangeStamp();
  EXPECT_EQ(reader->ChangeStamp(), before);              // reading changes nothing
  ASSERT_EQ(writer->WriteAt(0, "abcdefghij", 10), kOk);  // grows, so the size tells
  EXPECT_NE(reader->ChangeStamp(), before);
}

// The system's Env maps (the table engine reads records from the view); the memory one
// answers that it cannot. A view shows the writes of another open at once, maps no more
// than asked nor past the file's end, maps the grown file again, and is dropped by
// MapPrefix(0) and by Truncate.
TEST_P(EnvContract, AMappedPrefixShowsWhatAnyOpenWrites) {
  // Only the system Env supports mapping.
  const bool maps = !GetParam();
  Make("m.dat", "abcdefgh");
  std::unique_ptr<File> reader, writer;
  ASSERT_EQ(env_->Open(Path("m.dat"), OpenMode::kRead, true, &reader), kOk);
  ASSERT_EQ(env_->Open(Path("m.dat"), OpenMode::kReadWrite, true, &writer), kOk);
  int64_t length = -1;
  // Gives the mapped bytes as a string, or "(none)" when nothing is mapped; length is written by
  // MappedPrefix and checked below.
  auto view = [&](File& f) {
    const uint8_t* v = f.MappedPrefix(&length);
    return v ? std::string(v, v + length) : std::string("(none)");
  };
  if (!maps) {
    // The in-memory Env maps nothing: MapPrefix returns 0, and MappedPrefix returns null with a
    // length of 0.
    EXPECT_EQ(reader->MapPrefix(6), 0);
    EXPECT_EQ(view(*reader), "(none)");
    EXPECT_EQ(length, 0);
    return;
  }
  ASSERT_EQ(reader->MapPrefix(6), 6);
  EXPECT_EQ(view(*reader), "abcdef");
  ASSERT_EQ(writer->WriteAt(2, "XY", 2), kOk);
  EXPECT_EQ(view(*reader), "abXYef");
  ASSERT_EQ(writer->WriteAt(8, "ij", 2), kOk);  // another program appends
  // The view of 6 bytes does not cover the appended ones; mapping 10 takes in the file's new end.
  ASSERT_EQ(reader->MapPrefix(10), 10);
  EXPECT_EQ(view(*reader), "abXYefghij");
  // A request for 64 bytes is held to the file's size of 10.
  EXPECT_EQ(reader->MapPrefix(64), 10);  // never past the end
  EXPECT_EQ(view(*reader), "abXYefghij");
  EXPECT_EQ(reader->MapPrefix(0), 0);
  EXPECT_EQ(view(*reader), "(none)");
  ASSERT_EQ(writer->MapPrefix(10), 10);
  EXPECT_EQ(writer->Truncate(4), kOk);  // a mapped file could not be cut: the view goes first
  EXPECT_EQ(view(*writer), "(none)");
  EXPECT_EQ(writer->Size(), 4);
}

TEST_P(EnvContract, TheClockMovesForwardWhenSleptOn) {
  const int64_t start = env_->NowMicros();
  env_->SleepMicros(2000);
  // This holds for both Envs, so the in-memory clock must also advance by at least the time slept.
  EXPECT_GE(env_->NowMicros() - start, 2000);
}

// Names each instance after its Env: false gives "System", true gives "Memory".
INSTANTIATE_TEST_SUITE_P(Env, EnvContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "System"; });

// A directory does not count as a file, and opening one gives kAccessDenied rather than kNotFound.
TEST(SystemEnv, ADirectoryIsNoFile) {
  const std::string dir = std::filesystem::temp_directory_path().generic_string();
  EXPECT_FALSE(SystemEnv()->FileExists(dir));
  std::unique_ptr<File> f;
  EXPECT_EQ(SystemEnv()->Open(dir, OpenMode::kRead, true, &f), kAccessDenied);
}

TEST(MemoryEnvFaults, EachOperationFailsAsInjected) {
  MemoryEnv env;
  env.SetBytes("d/t.dbf", Bytes("0123456789"));
  std::unique_ptr<File> f;
  // A fault names the operation, a name that the path d/t.dbf is matched by, the code to return,
  // how many matching calls pass first (1) and how many then fail (1). So the first open succeeds,
  // the second fails and the third succeeds.
  env.Inject({MemoryEnv::Op::kOpen, "t.dbf", kAccessDenied, 1, 1});
  ASSERT_EQ(env.Open("d/t.dbf", OpenMode::kReadWrite, true, &f), kOk);  // `after` one
  f.reset();
  EXPECT_EQ(env.Open("d/t.dbf", OpenMode::kReadWrite, true, &f), kAccessDenied);
  ASSERT_EQ(env.Open("d/t.dbf", OpenMode::kReadWrite, true, &f), kOk);  // once only
  char buf[10];
  env.Inject({MemoryEnv::Op::kRead, "t.dbf", kReadFault, 0, 1});
  // Under an injected read fault, only 5 of the 10 requested bytes come back; the next read is
  // whole again.
  EXPECT_EQ(f->ReadAt(0, buf, 10), 5u);  // short read
  EXPECT_EQ(f->ReadAt(0, buf, 10), 10u);
  env.Inject({MemoryEnv::Op::kWrite, "t.dbf", kWriteFault, 0, 1});
  EXPECT_EQ(f->WriteAt(0, "abcdefgh", 8), kWriteFault);
  // The failed write stored 4 of its 8 bytes over "0123" before reporting kWriteFault.
  EXPECT_EQ(env.Bytes("d/t.dbf"), Bytes("abcd456789"));  // half was written
  env.Inject({MemoryEnv::Op::kTruncate, "t.dbf", kAccessDenied, 0, 1});
  EXPECT_EQ(f->Truncate(2), kAccessDenied);
  // A count of -1 keeps the fault in force until ClearFaults.
  env.Inject({MemoryEnv::Op::kLock, "t.dbf", kLockViolation, 0, -1});
  EXPECT_EQ(f->Lock(100, 1, false), kLockViolation);
  EXPECT_EQ(f->Lock(100, 1, false), kLockViolation);  // held for good
  env.ClearFaults();
  EXPECT_EQ(f->Lock(100, 1, false), kOk);
  f.reset();
  // This fault is keyed on the target's name, and the failed Replace leaves the source in place.
  env.Inject({MemoryEnv::Op::kReplace, "u.dbf", kAccessDenied, 0, 1});
  EXPECT_EQ(env.Replace("d/t.dbf", "d/u.dbf"), kAccessDenied);
  EXPECT_TRUE(env.FileExists("d/t.dbf"));
  env.Inject({MemoryEnv::Op::kRemove, "t.dbf", kAccessDenied, 0, 1});
  EXPECT_EQ(env.Remove("d/t.dbf"), kAccessDenied);
  // An empty name is used for the CreateTempFile fault.
  env.Inject({MemoryEnv::Op::kCreateTemp, "", kDiskFull, 0, 1});
  std::string path;
  EXPECT_EQ(env.CreateTempFile("d", "xb", &path, &f), kDiskFull);
}

// The capacity covers all files together: "a" already holds 6 of 10 bytes, so only 4 of the 8
// bytes written to "b" are stored and kDiskFull is returned. Rewriting those 4 bytes needs no new
// room, and after SetCapacity(-1) the full write succeeds.
TEST(MemoryEnvFaults, DiskFullStoresWhatFits) {
  MemoryEnv env;
  env.SetBytes("a", Bytes("123456"));
  env.SetCapacity(10);
  std::unique_ptr<File> f;
  ASSERT_EQ(env.Open("b", OpenMode::kCreate, true, &f), kOk);
  EXPECT_EQ(f->WriteAt(0, "abcdefgh", 8), kDiskFull);
  EXPECT_EQ(env.Bytes("b"), Bytes("abcd"));
  EXPECT_EQ(f->WriteAt(0, "wxyz", 4), kOk);  // overwriting takes no room
  env.SetCapacity(-1);
  EXPECT_EQ(f->WriteAt(0, "abcdefgh", 8), kOk);
}

}  // namespace
