// The floor of a tag build: what any program has to do to index a PRODUCT table by the
// program's three keys. It reads the table file, takes each key straight from the
// record bytes, sorts each tag's keys once and writes the index file once; no work
// areas, no closures, no locks, one thread. The index it writes holds the same tags
// and keys as the engine's.
#pragma once

#include <string>

namespace bench {

// Returns an empty text or what failed.
std::string BuildTagsFloor(const std::string& table_path, const std::string& index_path);

}  // namespace bench
