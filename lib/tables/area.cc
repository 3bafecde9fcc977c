#include "tables/area.h"

#include "runtime/call_chain.h"
#include "runtime/retry.h"

#include <algorithm>
#include <array>
#include <optional>

#include "tables/workarea.h"

namespace tables {

std::string g_building_tag;

namespace {
BuildProgress g_build_progress;
std::array<Area, kMaxAreas + 1> g_areas;
int g_current = 1;
}  // namespace

Area& AreaAt(int n) {
  return g_areas[size_t(n)];
}
Area& Current() {
  return g_areas[size_t(g_current)];
}
int CurrentNumber() {
  return g_current;
}

void SetCurrentNumber(int n) {
  g_current = n;
}

uint32_t Order::PositionOf(uint32_t recno) const {
  if (where_.empty()) {
    uint32_t max = 0;
    for (uint32_t r : recnos) max = std::max(max, r);
    where_.assign(size_t(max) + 1, UINT32_MAX);
    for (uint32_t i = 0; i < recnos.size(); ++i) where_[recnos[i]] = i;
  }
  if (recno >= where_.size() || where_[recno] == UINT32_MAX) return uint32_t(recnos.size());
  return where_[recno];
}

void Area::Reset() {
  *this = Area{};
}

xb::Answer RaiseIn(const char* function, xb::Error& e) {
  std::optional<xb::Frame> frame;
  if (xb::CallChain::ProcName(0) != function) frame.emplace(function, kDriverName, 0);
  return xb::Raise(e);
}

void SetBuildProgress(BuildProgress progress) {
  g_build_progress = std::move(progress);
}

void ReportBuildProgress(const Area& a, const std::string& tag, uint64_t done) {
  if (g_build_progress) g_build_progress(a.path, tag, done, a.count());
}

void RaiseEmptyArea(const char* operation) {
  xb::Error e = xb::Error::Generic(xb::kErrNoTable, "DBCMD", kEmptyAreaSubCode);
  e.operation = operation;
  e.can_default = true;
  RaiseIn(operation, e);  // the command that was running is a level of the call chain
}

bool RetryWhileCorrupt(const std::string& file, const char* operation,
                       const std::function<xb::Status()>& attempt) {
  xb::Error e;
  const auto describe = [&](const xb::Status& failure) {
    e.gen_code = xb::kErrCorruption;
    e.sub_system = xb::Value::Text(kDriverName);
    e.sub_code = xb::Value::Number(failure.code());
    e.description =
        xb::Value::Text(xb::GenericDescription(xb::kErrCorruption) + ": " + failure.message());
    e.file_name = file;
    e.operation = operation;
    e.can_retry = true;
    e.can_default = true;
  };
  return xb::RetryUntilDone(
      e,
      [&] {
        const xb::Status s = attempt();
        if (!s.ok()) describe(s);
        return s.ok();
      },
      [operation](xb::Error& raised) { return RaiseIn(operation, raised); });
}

xb::Status LoadOrders(Area& a, const CdxFile& cdx) {
  std::vector<Order> orders;
  for (const auto& t : cdx.tags) {
    Order o;
    o.tag = t.name;
    o.key_text = t.key_text;
    if (xb::Status s = TagRecords(cdx, t, a.count(), o.recnos); !s.ok()) return s;
    orders.push_back(std::move(o));
  }
  a.orders = std::move(orders);
  return {};
}

}  // namespace tables
