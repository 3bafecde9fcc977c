/*
 * Holds the installed Env, falling back to the system's when none is set, and gives
 * CheckReplaceable its default exclusive write probe.
 */
#include "platform/env.h"

namespace platform {
namespace {
Env* g_current = nullptr;
}

Env* CurrentEnv() {
  return g_current ? g_current : SystemEnv();
}

void SetCurrentEnv(Env* env) {
  g_current = env;
}

int Env::CheckReplaceable(const std::string& path) {
  if (!FileExists(path)) return kOk;
  std::unique_ptr<File> probe;
  return Open(path, OpenMode::kReadWrite, /*shared=*/false, &probe);
}

}  // namespace platform
