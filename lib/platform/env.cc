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

}  // namespace platform
