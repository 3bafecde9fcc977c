// make_samples DIR            writes PRODUCT.DBF, PRODUCT1.DBF and PRODUCT1.FPT into DIR
// make_samples --large N FILE writes a PRODUCT table of N records (for tests)
// make_samples --bench N FILE writes the benchmarks' PRODUCT table of N records
// make_samples --append MS STOP FILE
//                             appends to the table FILE as another program would, a
//                             record every MS milliseconds, until a file STOP exists;
//                             then prints "appended N"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/appender.h"
#include "tools/sample_data.h"

int main(int argc, char** argv) {
  std::string why;
  if (argc == 4 && std::string(argv[1]) == "--large") {
    why = samples::WriteLargeProductTable(argv[3], uint32_t(std::strtoul(argv[2], nullptr, 10)));
  } else if (argc == 4 && std::string(argv[1]) == "--bench") {
    why = samples::WriteBenchProductTable(argv[3], uint32_t(std::strtoul(argv[2], nullptr, 10)));
  } else if (argc == 5 && std::string(argv[1]) == "--append") {
    uint32_t appended = 0;
    why = samples::AppendUntilStopped(argv[4], std::atoi(argv[2]), argv[3], &appended);
    std::printf("appended %u\n", unsigned(appended));
  } else if (argc == 2) {
    why = samples::WriteSampleTables(argv[1]);
  } else {
    std::fprintf(stderr,
                 "usage: make_samples DIR | make_samples --large|--bench N FILE |\n"
                 "       make_samples --append MS STOP FILE\n");
    return 2;
  }
  if (!why.empty()) {
    std::fprintf(stderr, "make_samples: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
