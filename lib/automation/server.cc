/*
 * Picks and creates the automation server for a class name. CreateServer uses the factory held in
 * a function-local static when one is set, else DefaultCreateServer. That asks BackendFor: on
 * Windows a registered COM class wins, then "excel.application" in any letter case gets the
 * built-in workbook engine. Any other name gives a null server with the kClassString status.
 */
#include "automation/server.h"

#include <utility>

#include "automation/status_names.h"

#include "platform/env.h"
#include "workbook/application.h"

#ifdef _WIN32
#include "automation/com_object.h"
#endif

namespace automation {

namespace {

ServerFactory& Factory() {
  static ServerFactory factory;
  return factory;
}

bool IsExcelClass(const std::string& prog_id) {
  static constexpr char kClass[] = "excel.application";
  // The length check keeps the loop's indexing of kClass in range; sizeof counts the terminating
  // NUL, so 17-character "Excel.Application" against sizeof 18 passes.
  if (prog_id.size() != sizeof(kClass) - 1) return false;
  for (size_t i = 0; i < prog_id.size(); ++i) {
    char c = prog_id[i];
    // Only ASCII capitals are lowered, so "EXCEL.APPLICATION" matches.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kClass[i]) return false;
  }
  return true;
}

}  // namespace

std::string BackendFor(const std::string& prog_id) {
#ifdef _WIN32
  if (ComClassRegistered(prog_id)) return "COM";
#endif
  if (IsExcelClass(prog_id)) return "built-in";
  return "";
}

Created DefaultCreateServer(const std::string& prog_id) {
  const std::string backend = BackendFor(prog_id);
#ifdef _WIN32
  if (backend == "COM") {
    uint32_t status = 0;
    xb::Ref<Dispatchable> server = CreateComServer(prog_id, &status);
    return Created{std::move(server), status};
  }
#endif
  if (backend == "built-in") {
    wb::Options options;
    options.code_page = platform::SystemAnsiCodePage();  // the program's texts are in it
    return Created{wb::NewApplication(options), 0};
  }
  return Created{nullptr, kClassString};
}

Created CreateServer(const std::string& prog_id) {
  // An empty std::function tests false, so after SetServerFactory({}) the default serves again.
  if (Factory()) return Factory()(prog_id);
  return DefaultCreateServer(prog_id);
}

ServerFactory SetServerFactory(ServerFactory factory) {
  // std::exchange installs the new factory and returns the one it replaced.
  return std::exchange(Factory(), std::move(factory));
}

}  // namespace automation
