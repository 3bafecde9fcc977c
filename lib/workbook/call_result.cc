/*
 * Builds the engine's failure result and reads text and logical arguments; each reader returns
 * false without writing `out` when the argument is absent or of another type.
 */
#include "workbook/call_result.h"

#include <cmath>

namespace wb {

CallResult Failure(std::string description) {
  // 0x800A03EC: the server's "application-defined" failure.
  return automation::ExceptionResult({kServerName, std::move(description), 0x800A03EC});
}

bool ArgText(Args args, size_t i, std::string* out) {
  if (i >= args.size() || !args[i].IsText()) return false;
  *out = args[i].text();
  return true;
}

bool ArgBool(Args args, size_t i, bool* out) {
  if (i >= args.size()) return false;
  if (args[i].IsLogical()) {
    *out = args[i].logical();
    return true;
  }
  if (args[i].IsNumber()) {
    *out = args[i].number() != 0;
    return true;
  }
  return false;
}

}  // namespace wb
