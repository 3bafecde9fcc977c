/*
 * Implements the shared test helpers: a fresh temporary directory per test, whole-file reads and
 * writes, and an error recorder that swaps in its own handler while it lives and restores the
 * previous one when destroyed. TableTest::SetUp closes every table and resets settings before
 * making the directory. TearDown closes tables before deleting it.
 */
#include "table_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runtime/call_chain.h"
#include "runtime/settings.h"
#include "shell/table_startup.h"
#include "tools/sample_data.h"

namespace tables_test {

std::string MakeTempDir() {
  namespace fs = std::filesystem;
  static int counter = 0;
  // Retries with a new name until create_directory makes a new directory. It returns false when
  // the path already exists, so an existing directory is never reused.
  for (;;) {
    fs::path p = fs::temp_directory_path() /
                 ("xbtables_" + std::to_string(std::rand()) + "_" + std::to_string(++counter));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p.generic_string();
  }
}

void RemoveTree(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A missing or unreadable file gives the same empty result as an empty file.
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT_NE returns from this void function on failure, so fclose is never reached with a null
  // handle.
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

ErrorRecorder::ErrorRecorder() {
  // The replaced handler is kept so the destructor can reinstall it.
  previous_ = xb::SetErrorHandler([this](xb::Error& e) {
    errors.push_back(e);
    // The raiser's level and its caller's, as the error report would list them.
    raisers.push_back({xb::CallChain::ProcName(0), xb::CallChain::ProcFile(0),
                       xb::CallChain::ProcLine(0), xb::CallChain::ProcName(1)});
    // Each error takes the next scripted answer; once the script runs out, every error is answered
    // false.
    if (answers.empty()) return xb::Value::Logical(false);
    xb::Value v = answers.front();
    answers.pop_front();
    return v;
  });
}

ErrorRecorder::~ErrorRecorder() {
  xb::SetErrorHandler(previous_);
}

void TableTest::SetUp() {
  tables::CloseAll();
  tables::SetNetError(false);
  xb::ResetSettings();
  xb::Set(xb::kSetExclusive, xb::Value::Text("OFF"));  // as the program runs
  dir_ = MakeTempDir();
}

void TableTest::TearDown() {
  // Tables are closed first so no file in the directory is still held open when it is removed.
  tables::CloseAll();
  RemoveTree(dir_);
}

void TableTest::WriteSamples() {
  ASSERT_EQ(samples::WriteSampleTables(dir_), "");
}

bool TableTest::Open(const std::string& name, bool shared) {
  tables::OpenOptions o;
  o.file = Path(name);
  o.shared = shared;
  return tables::OpenTable(o);
}

void TableTest::CreateSampleTags(const char* t1, const char* t2, const char* t3) {
  for (const tables::TagRequest& r : shell::SampleTagRequests({t1, t2, t3}))
    tables::CreateOrder(r.index_file, r.tag, r.key_text, r.key, r.unique);
}

}  // namespace tables_test
