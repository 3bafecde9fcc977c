// Another program appending to a table, as table programs commonly do: the record (with
// the end-of-file mark) first, then the header's count. For the tests that start the
// program on a table that grows meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace samples {

// Appends copies of the table's first records to the table at path (opened shared), one
// every pause_ms milliseconds, until a file stop_path exists. Record r holds the bytes of
// record (r - 1) % n + 1 of the n the table had. *appended counts what was appended.
// Empty text, or what failed.
std::string AppendUntilStopped(const std::string& path, int pause_ms, const std::string& stop_path,
                               uint32_t* appended);

}  // namespace samples
