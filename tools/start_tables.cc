// start_tables DIR: runs the program's table start-up in DIR (both tables opened, six
// tags rebuilt), then goes to the bottom of PRODUCT in each order, and prints the
// record count and the time taken; on Linux also the peak and the current resident
// memory, the latter split into the process's own and the mapped files'. For measuring
// start-up time and memory natively; it asserts nothing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/error.h"
#include "runtime/settings.h"
#include "shell/table_startup.h"
#include "tables/workarea.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: start_tables DIR\n");
    return 2;
  }
  std::filesystem::current_path(argv[1]);
  int errors = 0;
  xb::SetErrorHandler([&](xb::Error& e) {
    std::fprintf(stderr, "error %d: %s %s\n", e.gen_code, e.description.text().c_str(),
                 e.file_name.c_str());
    ++errors;
    return xb::Value::Logical(false);
  });
  const auto start = std::chrono::steady_clock::now();
  shell::OpenSampleTables();
  tables::SelectArea(1);
  for (int order = 1; order <= tables::OrderCount(); ++order) {
    tables::SetOrder(order);
    tables::GoBottom();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("records %ld, orders %d, errors %d, start-up %.3f s\n", tables::RecCount(),
              tables::OrderCount(), errors, seconds);
#ifdef __linux__
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM", 0) == 0 || line.rfind("RssAnon", 0) == 0 ||
        line.rfind("RssFile", 0) == 0)
      std::printf("%s\n", line.c_str());
#endif
  shell::CloseSampleTables();
  return errors ? 1 : 0;
}
