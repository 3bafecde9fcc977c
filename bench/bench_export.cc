// Benchmark: a generated PRODUCT.DBF of 65,000 records exported as the invoice overview
// with the built-in engine (the whole worker, every call), against python3-xlwt writing
// the same cell values without formats in the same run. Each side runs three times, in
// turns, so that both meet the same load of a shared machine; the ratio is taken from
// each side's fastest run (the medians' ratio is shown too). Prints every time, the processor time
// of the fastest runs, the ratio and the peak memory of each.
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
#include "tables/table_writer.h"
#include "tables/workarea.h"

namespace {

class QuietHost : public exporter::ExportHost, exporter::Meter, exporter::TextLine {
 public:
  bool RunMeter(const MeterAction& action, const std::string&, const std::string&) override {
    bool cancel = false;
    action(*this, *this, cancel);
    return false;
  }
  void ProcessMessages() override {}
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

Run Fastest(const std::vector<Run>& runs) {
  return *std::min_element(runs.begin(), runs.end(),
                           [](const Run& a, const Run& b) { return a.wall < b.wall; });
}

double MedianWall(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
  return runs[runs.size() / 2].wall;
}

std::string Walls(const std::vector<double>& seconds) {
  std::string text;
  for (double s : seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.3f", text.empty() ? "" : ", ", s);
    text += buf;
  }
  return text;
}

std::string Walls(const std::vector<Run>& runs) {
  std::vector<double> seconds;
  for (const Run& r : runs) seconds.push_back(r.wall);
  return Walls(seconds);
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const std::string dir =
      (fs::temp_directory_path() / ("bench_export_" + std::to_string(getpid()))).string();
  fs::create_directories(dir);
  tables::TableSpec spec;
  spec.code_page_mark = 0x02;
  spec.fields = {{"ID_NR", 'N', 5, 0},    {"CUSTOMER", 'C', 30, 0}, {"PRODUCT", 'C', 15, 0},
                 {"INVOICE", 'C', 10, 0}, {"VALUE", 'N', 10, 2},    {"INV_DATE", 'D', 8, 0}};
  tables::TableWriter writer(spec);
  constexpr int kRecords = 65000;
  for (int i = 0; i < kRecords; ++i) {
    // 200 customers: 65,000 lines, 200 headings, totals and gaps stay within 65,536 rows.
    const int customer = (i * 7919) % 200;
    char product[16], invoice[16];
    std::snprintf(product, sizeof product, "Program %02d", i % 10 + 1);
    std::snprintf(invoice, sizeof invoice, "R%06d", i);
    writer.Append({xb::Value::Number(customer, 0),
                   xb::Value::Text("Customer " + std::to_string(customer)),
                   xb::Value::Text(product), xb::Value::Text(invoice),
                   xb::Value::Number((i % 100000) / 100.0 + 1, 2)});
  }
  const std::string table = dir + "/PRODUCT.DBF";
  writer.Write(table);
  tables::OpenOptions options;
  options.file = table;
  options.shared = false;
  tables::SelectArea(1);
  tables::OpenTable(options);
  tables::CreateOrder("", "EXCEL1", "STR(ID_NR)", tables::KeyStr("ID_NR"));
  tables::CreateOrder(
      "", "EXCEL2", "LOWER(CUSTOMER) + INVOICE ",
      tables::KeyConcat({tables::KeyLower("CUSTOMER"), tables::KeyField("INVOICE")}));
  tables::SetOrder(2);

  shell::MainState state;
  state.C_PFAD = dir + "/";  // natively the file is then dir/"\Invoice.xls"
  shell::SetMain(&state);
  QuietHost host;
  const std::string out = dir + "/xlwt.xls";
  const std::string command = std::string("/usr/bin/python3 ") + XB_SOURCE_DIR +
                              "/export/bench_xlwt.py '" + table + "' '" + out + "'";
  constexpr int kRuns = 3;
  std::vector<Run> ours, peer;
  // The peer's own split: reading and sorting the table in Python, then xlwt's writing.
  std::vector<double> peer_read, peer_write;
  int rc = 0;
  for (int run = 0; run < kRuns && rc == 0; ++run) {
    const Clocks before = Now();
    exporter::EXCEL_2(host);
    ours.push_back(Since(before));
    const Clocks peer_before = Now();
    FILE* pipe = popen(command.c_str(), "r");
    double read = 0, write = 0;
    const bool told = pipe && std::fscanf(pipe, "phases %lf %lf", &read, &write) == 2;
    rc = pipe ? pclose(pipe) : -1;
    peer.push_back(Since(peer_before));
    if (!told && rc == 0) rc = -1;
    peer_read.push_back(read);
    peer_write.push_back(write);
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const double our_mb = usage.ru_maxrss / 1024.0;
  struct rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  tables::CloseAll();

  const Run our_best = Fastest(ours), peer_best = Fastest(peer);
  std::printf("invoice overview of %d records, %d runs of each side in turns\n", kRecords,
              int(ours.size()));
  std::printf("built-in engine (the whole export: every automation call, formats, save):\n");
  std::printf("  %s s; fastest %.3f s (processor %.3f s), peak %.1f MB\n", Walls(ours).c_str(),
              our_best.wall, our_best.cpu, our_mb);
  std::printf("python3-xlwt (the same cell values, no formats, same table read and sort):\n");
  std::printf("  %s s; fastest %.3f s (processor %.3f s), peak %.1f MB%s\n", Walls(peer).c_str(),
              peer_best.wall, peer_best.cpu, children.ru_maxrss / 1024.0,
              rc == 0 ? "" : " (FAILED)");
  const double fastest_write = *std::min_element(peer_write.begin(), peer_write.end());
  std::printf("  of which reading and sorting the table in Python: %s s\n",
              Walls(peer_read).c_str());
  std::printf("  and xlwt writing the cells and saving: %s s; fastest %.3f s\n",
              Walls(peer_write).c_str(), fastest_write);
  std::printf(
      "ratio ours/xlwt, whole process: %.3f of the fastest runs; %.3f of the medians; "
      "processor %.3f\n",
      our_best.wall / peer_best.wall, MedianWall(ours) / MedianWall(peer),
      our_best.cpu / peer_best.cpu);
  std::printf("ratio ours/xlwt, its writing only: %.3f of the fastest runs (goal at most 0.15)\n",
              our_best.wall / fastest_write);
  fs::remove_all(dir);
  return rc == 0 ? 0 : 1;
}
