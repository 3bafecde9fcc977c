// bench_tables [RECORDS]: on a generated PRODUCT table (1,000,000 records by default)
// measures a first start (open, build the three tags, index file made) and later starts
// (open, rebuild the three tags with the index present), a full walk in order 2, going
// to the last key and to a middle key position, and a later start's peak memory; and, in the same
// run and in turns with the later starts, two peers: SQLite building the three
// equivalent indexes on text keys over the same rows, and a lean floor program that
// reads the file, takes each key from the record bytes, sorts once and writes once.
// Prints the medians and fastest runs and the ratios against both peers. Not a test:
// it asserts nothing and only reports.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/tag_floor.h"
#include "runtime/error.h"
#include "runtime/settings.h"
#include "shell/table_startup.h"
#include "tables/workarea.h"
#include "tools/sample_data.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// This process's peak resident size (the high-water mark starts afresh at exec).
long PeakKib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The peak memory of a later start in a process of its own (this one also holds the
// SQLite peer): this program run again with --later-peak, which prints it.
long LaterStartPeakKib(const char* self, const std::string& dir) {
  const std::string command = std::string(self) + " --later-peak " + dir;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return 0;
  long kib = 0;
  if (std::fscanf(p, "%ld", &kib) != 1) kib = 0;
  return pclose(p) == 0 ? kib : 0;
}

// As the program's start-up does it.
void CreateTags() {
  tables::CreateOrders(shell::SampleTagRequests(shell::kProductTags));
}

constexpr int kRounds = 5;

struct Figures {
  std::vector<double> runs;
  double Median() const {
    std::vector<double> v = runs;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double Fastest() const { return *std::min_element(runs.begin(), runs.end()); }
};

// SQLite with the same rows (loaded untimed); each round times the three CREATE INDEX
// on the text keys the tags hold, then drops them.
class SqlitePeer {
 public:
  explicit SqlitePeer(const std::string& dir) : path_(dir + "/product.sqlite") {
    std::remove(path_.c_str());
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) std::exit(1);
    Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-400000;");
    Exec(
        "CREATE TABLE product(id INTEGER, customer TEXT, product TEXT, invoice TEXT, "
        "value REAL, inv_date TEXT)");
    Exec("BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO product VALUES(?,?,?,?,?,?)", -1, &ins, nullptr);
    tables::SetOrder(0);
    for (tables::GoTop(); !tables::Eof(); tables::Skip(1)) {
      sqlite3_bind_int(ins, 1, int(tables::FieldValue(1).number()));
      std::string c = tables::FieldValue(2).text(), p = tables::FieldValue(3).text(),
                  i = tables::FieldValue(4).text();
      sqlite3_bind_text(ins, 2, c.c_str(), int(c.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, p.c_str(), int(p.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 4, i.c_str(), int(i.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 5, tables::FieldValue(5).number());
      sqlite3_bind_null(ins, 6);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec("COMMIT");
  }
  ~SqlitePeer() {
    sqlite3_close(db_);
    std::remove(path_.c_str());
  }
  double Round() {
    auto t0 = Clock::now();
    Exec("CREATE INDEX excel1 ON product(printf('%5d', id))");
    Exec("CREATE INDEX excel2 ON product(lower(customer) || invoice)");
    Exec("CREATE INDEX excel3 ON product(lower(product))");
    auto t1 = Clock::now();
    Exec("DROP INDEX excel1; DROP INDEX excel2; DROP INDEX excel3;");
    return Seconds(t0, t1);
  }

 private:
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
      std::exit(1);
    }
  }
  std::string path_;
  sqlite3* db_ = nullptr;
};

void ExitOnError() {
  xb::SetErrorHandler([](xb::Error& e) {
    std::fprintf(stderr, "error %d %s %s\n", e.gen_code, e.description.text().c_str(),
                 e.file_name.c_str());
    std::exit(1);
    return xb::Value();
  });
  xb::Set(xb::kSetExclusive, xb::Value::Text("OFF"));
}

// One side as a process of its own, for timing from outside:
//   --prepare DIR [RECORDS]  writes DIR/PRODUCT.DBF and its index (a first start)
//   --later DIR              a later start: open and rebuild the three tags
//   --floor DIR              the floor program, writing DIR/FLOOR.cdx
int RunSide(const std::string& mode, const std::string& dir, uint32_t records) {
  const std::string table = dir + "/PRODUCT.DBF";
  if (mode == "--floor") {
    const std::string why = bench::BuildTagsFloor(table, dir + "/FLOOR.cdx");
    if (!why.empty()) std::fprintf(stderr, "floor: %s\n", why.c_str());
    return why.empty() ? 0 : 1;
  }
  if (mode == "--prepare") {
    std::filesystem::create_directories(dir);
    if (!samples::WriteLargeProductTable(table, records).empty()) return 1;
  } else if (mode != "--later" && mode != "--later-peak") {
    std::fprintf(stderr,
                 "usage: bench_tables [RECORDS] | --prepare DIR [RECORDS] | --later DIR"
                 " | --floor DIR\n");
    return 2;
  }
  ExitOnError();
  tables::OpenOptions open;
  open.file = table;
  open.tags_follow = true;  // as the program's start-up opens it
  tables::SelectArea(1);
  tables::OpenTable(open);
  CreateTags();
  tables::CloseAll();
  if (mode == "--later-peak") std::printf("%ld\n", PeakKib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && argv[1][0] == '-')
    return RunSide(argv[1], argv[2],
                   argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1000000);
  const uint32_t records = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("bench_tables_" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  const std::string table = dir + "/PRODUCT.DBF";
  // The table is generated in a child process, so its memory does not count here.
  pid_t pid = fork();
  if (pid == 0) _exit(samples::WriteLargeProductTable(table, records).empty() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  const double table_mib = double(std::filesystem::file_size(table)) / (1 << 20);

  ExitOnError();
  tables::OpenOptions open;
  open.file = table;
  open.tags_follow = true;  // as the program's start-up opens it

  // First start: no index file yet. Later starts: the index is opened and rebuilt.
  auto t0 = Clock::now();
  tables::SelectArea(1);
  tables::OpenTable(open);
  CreateTags();
  auto t1 = Clock::now();
  const double first = Seconds(t0, t1);
  SqlitePeer sqlite(dir);
  tables::CloseAll();

  Figures later, floor, lite;
  for (int round = 0; round < kRounds; ++round) {
    auto a = Clock::now();
    tables::OpenTable(open);
    CreateTags();
    auto b = Clock::now();
    later.runs.push_back(Seconds(a, b));
    if (round + 1 < kRounds) tables::CloseAll();
    auto c = Clock::now();
    if (auto why = bench::BuildTagsFloor(table, dir + "/FLOOR.cdx"); !why.empty()) {
      std::fprintf(stderr, "floor: %s\n", why.c_str());
      return 1;
    }
    auto d = Clock::now();
    floor.runs.push_back(Seconds(c, d));
    lite.runs.push_back(sqlite.Round());
  }

  tables::SetOrder(2);
  auto w0 = Clock::now();
  long walked = 0;
  for (tables::GoTop(); !tables::Eof(); tables::Skip(1)) ++walked;
  auto w1 = Clock::now();
  long read = 0;
  for (tables::GoTop(); !tables::Eof(); tables::Skip(1))
    read += long(tables::FieldValue("CUSTOMER").text().size());
  auto w2 = Clock::now();

  auto b0 = Clock::now();
  tables::GoBottom();
  long last = tables::KeyPosition();
  auto b1 = Clock::now();
  tables::GoToKeyPosition(records / 2);
  long middle = tables::KeyPosition();
  auto b2 = Clock::now();
  const long peak_kib = LaterStartPeakKib(argv[0], dir);

  tables::CloseAll();
  std::filesystem::remove_all(dir);

  std::printf("records: %u, table %.1f MiB; %d rounds, each: later start, floor, SQLite\n", records,
              table_mib, kRounds);
  std::printf("open + build 3 tags, first start:     %.3f s\n", first);
  std::printf("open + rebuild 3 tags, later start:   median %.3f s, fastest %.3f s\n",
              later.Median(), later.Fastest());
  std::printf("floor (read, keys, sort, write once): median %.3f s, fastest %.3f s\n",
              floor.Median(), floor.Fastest());
  std::printf("SQLite CREATE INDEX x3 on text keys:  median %.3f s, fastest %.3f s\n",
              lite.Median(), lite.Fastest());
  std::printf("ratio later start / SQLite: %.3f (fastest %.3f); goal at most 0.1\n",
              later.Median() / lite.Median(), later.Fastest() / lite.Fastest());
  std::printf("ratio later start / floor:  %.3f (fastest %.3f); goal at most 1.3\n",
              later.Median() / floor.Median(), later.Fastest() / floor.Fastest());
  std::printf("walk order 2 (%ld keys): %.3f s; with CUSTOMER read (%ld bytes): %.3f s\n", walked,
              Seconds(w0, w1), read, Seconds(w1, w2));
  std::printf("go to last key (%ld): %.1f us; go to key %ld: %.1f us\n", last,
              Seconds(b0, b1) * 1e6, middle, Seconds(b1, b2) * 1e6);
  std::printf("peak memory of a later start: %.1f MiB = %.2f x table size\n", peak_kib / 1024.0,
              peak_kib / 1024.0 / table_mib);
  return 0;
}
