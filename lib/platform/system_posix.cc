/*
 * POSIX versions of the system services: localtime_r, _Exit, one line on stderr, and fseeko with
 * off_t for 64-bit offsets.
 */
#include <sys/types.h>

#include <cstdlib>

#include "platform/system.h"

namespace platform {

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

void EndProcess(int exit_code) {
  std::_Exit(exit_code);
}

void ShowStopMessage(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

int SeekStream(std::FILE* stream, int64_t offset) {
  return fseeko(stream, off_t(offset), SEEK_SET);
}

// Never converts here, so callers always fall back to their own conversion.
bool SystemTextToAnsi(std::string_view, int, std::string*) {
  return false;
}

}  // namespace platform
