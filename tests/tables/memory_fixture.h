// Table tests on the in-memory Env: the sample tables are written into it, and faults
// are injected through env_. Paths keep the test directory's names.
#pragma once

#include "platform/memory_env.h"
#include "table_fixture.h"

namespace tables_test {

class MemoryTableTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    platform::SetCurrentEnv(&env_);
  }
  void TearDown() override {
    tables::CloseAll();
    platform::SetCurrentEnv(nullptr);
    TableTest::TearDown();
  }
  platform::MemoryEnv env_;
};

}  // namespace tables_test
