// Benchmark, the engine alone: a generated PRODUCT.DBF of 65,000 records (the table
// bench/real_program.sh gives the real program) exported as the invoice overview in this
// process, through a host whose progress bar, text line and message passes do nothing;
// against python3-xlwt doing the same work with the same formats (bench/xlwt_peer.py:
// reading the table in the sample's order, writing the cells, saving), in the same run,
// in turns A B A B. Prints every time, the ratio per round, the median ratio and the
// peak memory of each side. This is not the program a user runs: real_program.sh is.
//   bench_export [ROUNDS (5) [--engine-only]]   --engine-only: the engine's rounds alone, no
//   peer (to time two builds of the engine against each other as whole processes).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "shell/main_state.h"
#include "shell/table_startup.h"
#include "tables/workarea.h"
#include "tools/sample_data.h"

namespace {

class QuietHost : public exporter::ExportHost, exporter::Meter, exporter::TextLine {
 public:
  bool RunMeter(const MeterAction& action, const std::string&, const std::string&) override {
    bool cancel = false;
    action(*this, *this, cancel);
    return false;
  }
  void ProcessMessages(exporter::MessagePass) override {}
  void Alert(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "alert: %s\n", text.c_str());
  }
  void OpenClipboard() override {}
  void CloseClipboard() override {}
  void SetTotal(long) override {}
  void Set(long) override {}
  void SetText(const std::string&) override {}
};

// Wall time, and processor time of this process and of its finished children.
struct Clocks {
  std::chrono::steady_clock::time_point wall;
  double self = 0, children = 0;
};

double ProcessorSeconds(int who) {
  struct rusage u;
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Clocks Now() {
  return {std::chrono::steady_clock::now(), ProcessorSeconds(RUSAGE_SELF),
          ProcessorSeconds(RUSAGE_CHILDREN)};
}

struct Run {
  double wall, cpu;  // cpu: of whichever process did the work
};

Run Since(const Clocks& before) {
  const Clocks now = Now();
  const double self = now.self - before.self, children = now.children - before.children;
  return {std::chrono::duration<double>(now.wall - before.wall).count(),
          children > 0 ? children : self};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const bool engine_only = argc > 2 && std::string(argv[2]) == "--engine-only";
  const std::string dir =
      (fs::temp_directory_path() / ("bench_export_" + std::to_string(getpid()))).string();
  fs::create_directories(dir);
  constexpr int kRecords = 65000;
  const std::string table = dir + "/PRODUCT.DBF";
  const std::string why = samples::WriteBenchProductTable(table, kRecords);
  if (!why.empty()) {
    std::fprintf(stderr, "bench_export: %s\n", why.c_str());
    return 1;
  }
  tables::OpenOptions options;
  options.file = table;
  options.shared = false;
  tables::SelectArea(1);
  tables::OpenTable(options);
  // The program's first two tags: the invoice overview runs in the second's order.
  std::vector<tables::TagRequest> tags = shell::SampleTagRequests(shell::kProductTags);
  tags.pop_back();
  tables::CreateOrders(tags);
  tables::SetOrder(2);

  shell::MainState state;
  state.C_PFAD = dir + "/";  // natively the file is then dir/"\Invoice.xls"
  shell::SetMain(&state);
  QuietHost host;
  const std::string out = dir + "/xlwt.xls";
  const std::string command = std::string("/usr/bin/python3 ") + XB_SOURCE_DIR +
                              "/bench/xlwt_peer.py 2 '" + table + "' '" + out + "'";
  std::vector<Run> ours, peer;
  std::vector<double> peer_work, peer_write, ratios;
  int rc = 0;
  if (engine_only) {
    std::vector<double> walls;
    for (int round = 1; round <= rounds; ++round) {
      const Clocks before = Now();
      exporter::EXCEL_2(host);
      walls.push_back(Since(before).wall);
      std::printf("  round %d: engine %.3f s\n", round, walls.back());
    }
    tables::CloseAll();
    std::printf("engine alone, in process: median %.3f s\n", Median(walls));
    fs::remove_all(dir);
    return 0;
  }
  std::printf("invoice overview of %d records, %d rounds in turns (A ours, B xlwt)\n", kRecords,
              rounds);
  for (int round = 1; round <= rounds && rc == 0; ++round) {
    const Clocks before = Now();
    exporter::EXCEL_2(host);
    ours.push_back(Since(before));
    const Clocks peer_before = Now();
    FILE* pipe = popen(command.c_str(), "r");
    double read = 0, write = 0;
    const bool told = pipe && std::fscanf(pipe, "seconds %lf %lf", &read, &write) == 2;
    rc = pipe ? pclose(pipe) : -1;
    peer.push_back(Since(peer_before));
    if (!told && rc == 0) rc = -1;
    peer_work.push_back(read + write);
    peer_write.push_back(write);
    ratios.push_back(ours.back().wall / peer_work.back());
    std::printf(
        "  round %d: engine %.3f s, xlwt %.3f s (of which writing and saving %.3f s), "
        "ratio %.3f\n",
        round, ours.back().wall, peer_work.back(), write, ratios.back());
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  struct rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  tables::CloseAll();
  if (rc != 0) {
    std::printf("the xlwt peer FAILED\n");
    fs::remove_all(dir);
    return 1;
  }
  std::vector<double> our_walls;
  for (const Run& r : ours) our_walls.push_back(r.wall);
  std::printf(
      "engine alone, in process (the whole worker: every automation call, formats, "
      "save; no window):\n  median %.3f s, peak %.1f MB\n",
      Median(our_walls), usage.ru_maxrss / 1024.0);
  std::printf(
      "python3-xlwt with the same formats (table read and sort, cells, save; "
      "interpreter start not counted):\n  median %.3f s (writing and saving %.3f s), "
      "peak %.1f MB\n",
      Median(peer_work), Median(peer_write), children.ru_maxrss / 1024.0);
  std::printf(
      "engine alone / xlwt with formats: median ratio %.3f (goal at most 0.05); "
      "against its writing only %.3f\n",
      Median(ratios), Median(our_walls) / Median(peer_write));
  fs::remove_all(dir);
  return 0;
}
