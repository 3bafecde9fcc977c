// start_tables DIR: runs the program's table start-up in DIR (both tables opened, six
// tags rebuilt), then goes to the bottom of PRODUCT in each order, and prints the
// record count and the time taken. For measuring start-up time and peak memory
// natively (under /usr/bin/time -v); it asserts nothing.
#include <chrono>
#include <cstdio>
#include <filesystem>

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
  shell::CloseSampleTables();
  return errors ? 1 : 0;
}
