// Opening and closing tables: the open retry loop, header validation, memo and
// production index files.
#include <algorithm>
#include <cctype>

#include "runtime/call_chain.h"
#include "runtime/retry.h"
#include "runtime/settings.h"
#include "tables/area.h"
#include "tables/bytes.h"
#include "tables/memo_file.h"
#include "tables/workarea.h"

namespace tables {
namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Opens with the open-error retry loop; false when the default was chosen.
bool OpenWithRetry(Area& a, std::unique_ptr<platform::File>& f, const std::string& path,
                   platform::OpenMode mode, bool shared) {
  xb::Error e = xb::Error::Generic(xb::kErrOpen, kDriverName, kOpenSubCode);
  e.file_name = path;
  e.operation = "OPEN";
  e.can_retry = true;
  e.can_default = true;
  return xb::RetryUntilDone(e, [&] {
    e.os_code = a.env->Open(path, mode, shared, &f);
    return e.os_code == platform::kOk;
  });
}

// Reads the header and the field descriptors (not the records): the record count is
// the header's, cut to the records completely in the file.
bool LoadTable(Area& a) {
  return RetryWhileCorrupt(a.path, "OPEN", [&]() -> xb::Status {
    const int64_t size = a.table_file->Size();
    namespace L = dbf_layout;
    uint8_t head[L::kHeaderSize];
    if (size < 0 || int64_t(a.table_file->ReadAt(0, head, sizeof head)) !=
                        std::min<int64_t>(size, int64_t(sizeof head)))
      return Corruption("the table could not be read");
    // The header's length comes first; descriptors then follow up to it.
    const size_t header_length =
        size >= int64_t(sizeof head) ? GetLe16(head + L::kHeaderLength) : size_t(size);
    std::vector<uint8_t> bytes(std::min<size_t>(header_length, size_t(size)));
    if (a.table_file->ReadAt(0, bytes.data(), bytes.size()) != bytes.size())
      return Corruption("the table could not be read");
    // Only the header is checked against the file; records follow the count.
    const bool has_count = bytes.size() >= L::kRecordCount + 4;
    const uint32_t count = has_count ? GetLe32(bytes.data() + L::kRecordCount) : 0;
    if (has_count) PutLe32(bytes.data() + L::kRecordCount, 0);
    xb::Status parsed = ParseHeader(bytes.data(), bytes.size(), size, a.header);
    a.header.record_count = count;
    if (!parsed.ok()) return parsed;
    a.table_cache.Attach(a.table_file.get());
    RefreshArea(a);  // the count of complete records
    return {};
  });
}

bool LoadMemo(Area& a) {
  if (!a.header.has_memo_fields()) return true;
  a.memo_path = CompanionPath(a.env, a.path, ".fpt");
  if (!OpenWithRetry(a, a.memo_file, a.memo_path, platform::OpenMode::kRead, true)) return false;
  return RetryWhileCorrupt(a.memo_path, "OPEN", [&] {
    uint8_t head[fpt_layout::kHeaderPrefix];
    const size_t got = a.memo_file->ReadAt(0, head, sizeof head);
    xb::Status checked = CheckMemoHeader(head, got, a.memo_block_size);
    if (checked.ok()) a.memo_cache.Attach(a.memo_file.get());
    return checked;
  });
}

}  // namespace

std::string CompanionPath(platform::Env* env, const std::string& table_path,
                          const std::string& lower_ext) {
  size_t slash = table_path.find_last_of("/\\:");
  size_t dot = table_path.find_last_of('.');
  std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? table_path.substr(0, dot)
                         : table_path;
  std::string table_ext = stem.size() < table_path.size() ? table_path.substr(stem.size()) : "";
  std::string upper_ext = Upper(lower_ext);
  // Index files are named in lower case; memo files follow the table's extension,
  // which is where other readers look for them. An existing file in the other case is
  // used as it is (on file systems that tell case apart).
  bool upper = !table_ext.empty() && table_ext == Upper(table_ext) && lower_ext != ".cdx";
  const std::string preferred = stem + (upper ? upper_ext : lower_ext);
  const std::string other = stem + (upper ? lower_ext : upper_ext);
  if (!env->FileExists(preferred) && env->FileExists(other)) return other;
  return preferred;
}

void OpenProductionIndex(Area& a, bool defer) {
  a.index_path = CompanionPath(a.env, a.path, ".cdx");
  if (!(a.header.table_flags & kProductionIndexFlag) || !a.env->FileExists(a.index_path)) return;
  if (!OpenIndexFile(a, a.read_only ? platform::OpenMode::kRead : platform::OpenMode::kReadWrite,
                     "OPEN"))
    return;
  a.index_attached = true;
  if (defer) {
    // Reading every tag's records now would be thrown away by the rebuild that follows.
    a.orders_deferred = true;
    a.index_stamp = a.index_file->ChangeStamp();
    return;
  }
  // A damaged index is set aside: start-up rebuilds every tag, and the first build
  // starts the file afresh. The table opens without orders meanwhile.
  if (!ReadIndexOrders(a, /*wait=*/true).ok()) a.orders.clear();
}

bool OpenIndexFile(Area& a, platform::OpenMode mode, const char* operation) {
  xb::Error e = xb::Error::Generic(xb::kErrCreate, kDriverName, kIndexCreateSubCode);
  e.file_name = a.index_path;
  e.operation = operation;
  e.can_retry = true;
  e.can_default = true;
  return xb::RetryUntilDone(e, [&] {
    e.os_code = a.env->Open(a.index_path, mode, a.shared, &a.index_file);
    return e.os_code == platform::kOk;
  });
}

bool OpenTable(const OpenOptions& o) {
  XB_LIBRARY_FUNCTION("OPENTABLE", kDriverName);
  if (o.new_area) {
    int free_area = 0;
    for (int n = 1; n <= kMaxAreas && !free_area; ++n)
      if (!AreaAt(n).open) free_area = n;
    if (!free_area) {
      xb::Error e = xb::Error::Generic(xb::kErrLimit, kDriverName, kNoFreeAreaSubCode);
      e.operation = "OPEN";
      e.can_default = true;
      xb::Raise(e);
      return false;
    }
    SetCurrentNumber(free_area);
  }
  Area& a = Current();
  a.Reset();
  const std::string driver = o.driver.empty() ? xb::DefaultDriver() : o.driver;
  if (Upper(driver) != kDriverName) {
    xb::Error e = xb::Error::Generic(xb::kErrUnsupported, kDriverName, kDriverSubCode);
    e.operation = "OPEN";
    e.args = xb::Value::FromArray({xb::Value::Text(driver)});
    e.can_default = true;
    xb::Raise(e);
    return false;
  }
  a.path = o.file;
  a.shared = o.shared.has_value() ? *o.shared : !xb::GetLogical(xb::kSetExclusive);
  a.read_only = o.read_only;
  a.env = platform::CurrentEnv();
  platform::OpenMode mode =
      a.read_only ? platform::OpenMode::kRead : platform::OpenMode::kReadWrite;
  if (!OpenWithRetry(a, a.table_file, a.path, mode, a.shared) || !LoadTable(a) || !LoadMemo(a)) {
    a.Reset();
    return false;
  }
  a.alias = o.alias.empty() ? Upper(BaseName(o.file)) : Upper(o.alias);
  a.open = true;
  OpenProductionIndex(a, o.tags_follow);
  a.order = 0;
  a.pos = 0;
  a.bof = a.count() == 0;
  return true;
}

void CloseArea() {
  Current().Reset();
}

void CloseAll() {
  for (int n = 1; n <= kMaxAreas; ++n) AreaAt(n).Reset();
  SetCurrentNumber(1);
}

}  // namespace tables
