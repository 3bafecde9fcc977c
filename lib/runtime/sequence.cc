/*
 * Runs bodies as nested breakable sequences: DoBreak throws a signal carrying the innermost depth,
 * which that depth's BeginSequence turns into false; with none open, it quits with exit code 1.
 */
#include "runtime/sequence.h"

#include "runtime/quit.h"

namespace xb {

namespace {
struct BreakSignal {
  int depth;
};
int depth = 0;
}  // namespace

bool BeginSequence(const std::function<void()>& body) {
  int mine = ++depth;
  try {
    body();
  } catch (const BreakSignal& signal) {
    // Restored before the depth check, so the count is right whether the signal ends here or is
    // rethrown.
    depth = mine - 1;
    if (signal.depth != mine) throw;
    return false;
  }
  depth = mine - 1;
  return true;
}

void DoBreak() {
  if (depth == 0) {
    SetExitCode(1);
    Quit();
  }
  throw BreakSignal{depth};
}

bool InSequence() {
  return depth > 0;
}

}  // namespace xb
