// The workbook engine through its late-bound call surface: the input is a sequence of
// member uses (object, member, kind, arguments) on the objects the uses hand back,
// then every open workbook is saved. Any use may fail as a server would; none may
// crash, and a save either writes a file or says why not.
//
// Input: one byte for the sheets of a new workbook, then steps of
//   object (byte, index into the objects so far; 0 is the application),
//   member (byte, index into kMembers; 255: a name of up to 16 bytes follows),
//   kind and argument count (byte: kind = b % 3, count = b / 3 % 4),
//   arguments (a tag byte each, see ReadArg).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/application.h"
#include "workbook/objects.h"

namespace {

constexpr const char* kMembers[] = {
    "Workbooks",      "Add",          "Count",
    "Item",           "Sheets",       "Worksheets",
    "ActiveWorkbook", "ActiveSheet",  "ActiveWindow",
    "DisplayAlerts",  "Visible",      "ScreenUpdating",
    "Name",           "FullName",     "Path",
    "Quit",           "Save",         "SaveAs",
    "Close",          "Activate",     "Select",
    "Delete",         "Index",        "Cells",
    "Columns",        "Range",        "Value",
    "Value2",         "Font",         "Size",
    "Bold",           "Italic",       "Color",
    "ColorIndex",     "Interior",     "Borders",
    "LineStyle",      "Weight",       "HorizontalAlignment",
    "ColumnWidth",    "NumberFormat", "Merge",
    "MergeCells",     "Row",          "Column",
    "FreezePanes",    "value",        "FONT",
    "borders",
};
constexpr size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];

// Numbers the members give meaning to: automation constants, edges, palette limits.
constexpr double kConstants[] = {0,     1,     2,     3,     4,      5,       7,     8,     9,
                                 10,    13,    56,    57,    -1,     255,     256,   65536, 65537,
                                 -4105, -4108, -4115, -4118, -4119,  -4130,   -4131, -4138, -4142,
                                 -4143, -4152, -4167, 0.5,   409.01, 16777215};

// Ranges past this many cells are left alone: filling them is slow, not wrong.
constexpr uint64_t kMaxCells = 1024;
constexpr size_t kMaxObjects = 24;
constexpr int kMaxSteps = 200;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ == end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  std::string Bytes(size_t n) {
    n = std::min(n, size_t(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

std::string ColumnLetters(int column) {  // 0-based
  std::string s;
  if (column >= 26) s += char('A' + column / 26 - 1);
  s += char('A' + column % 26);
  return s;
}

xb::Value ReadArg(Input& in, const std::vector<xb::Value>& objects) {
  const uint8_t tag = in.Byte();
  switch (tag % 8) {
    case 0:
      return xb::Value();
    case 1:
      return xb::Value::Number(kConstants[in.Byte() % std::size(kConstants)]);
    case 2: {
      uint32_t u = 0;
      for (int i = 0; i < 4; ++i) u |= uint32_t(in.Byte()) << (8 * i);
      return xb::Value::Number(double(int32_t(u)));
    }
    case 3: {
      const std::string bytes = in.Bytes(8);
      double d = 0;
      std::memcpy(&d, bytes.data(), bytes.size());
      return xb::Value::Number(d);
    }
    case 4:
      return xb::Value::Logical(in.Byte() & 1);
    case 5:
      return xb::Value::Text(in.Bytes(in.Byte() % 41));
    case 6: {
      // A cell reference near the top left, one cell or a block.
      const int row = in.Byte() % 40, column = in.Byte() % 30;
      const uint8_t extent = in.Byte();
      std::string ref = ColumnLetters(column) + std::to_string(row + 1);
      if (extent & 0x80)
        ref += ":" + ColumnLetters(column + (extent & 7)) +
               std::to_string(row + 1 + (extent >> 3 & 15));
      return xb::Value::Text(ref);
    }
    default:
      return objects[in.Byte() % objects.size()];
  }
}

// Whether an object handed back is one the run should keep using.
bool WorthKeeping(const xb::Value& v) {
  if (!v.IsObject() || !v.object() || !v.object()->Dispatches()) return false;
  if (auto* range = dynamic_cast<wb::RangeObject*>(v.object().get())) {
    const wb::Area& a = range->area();
    if (a.kind != wb::Area::Kind::kCells) return true;
    const uint64_t cells = uint64_t(a.rect.last_row - a.rect.first_row + 1) *
                           uint64_t(a.rect.last_column - a.rect.first_column + 1);
    return cells <= kMaxCells;
  }
  return true;
}

automation::CallResult Call(const xb::Value& object, std::string_view member,
                            automation::CallKind kind, const std::vector<xb::Value>& args) {
  return static_cast<automation::Dispatchable*>(object.object().get())->Invoke(member, kind, args);
}

// A private directory for the saves of one input, gone with it.
class SaveDirectory {
 public:
  SaveDirectory() {
    const char* base = std::getenv("TMPDIR");
    dir_ = std::string(base && *base ? base : "/tmp") + "/fuzz_workbook.XXXXXX";
    if (!mkdtemp(dir_.data())) std::abort();
  }
  ~SaveDirectory() {
    std::remove(path().c_str());
    rmdir(dir_.c_str());
  }
  std::string path() const { return dir_ + "/book.xls"; }

 private:
  std::string dir_;
};

bool NameIs(std::string_view member, std::string_view lower) {
  if (member.size() != lower.size()) return false;
  for (size_t i = 0; i < member.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(member[i])) != lower[i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  wb::Options options;
  options.sheets_in_new_workbook = 1 + in.Byte() % 4;
  std::vector<xb::Value> objects = {xb::Value::FromObject(wb::NewApplication(options))};
  const SaveDirectory saves;
  const std::string path = saves.path();
  size_t replaced = 0;

  for (int step = 0; step < kMaxSteps && !in.done(); ++step) {
    const xb::Value target = objects[in.Byte() % objects.size()];
    const uint8_t m = in.Byte();
    const std::string member = m == 255 ? in.Bytes(in.Byte() % 17) : kMembers[m % kMemberCount];
    const uint8_t k = in.Byte();
    const auto kind = automation::CallKind(k % 3);
    std::vector<xb::Value> args;
    for (int a = 0; a < k / 3 % 4; ++a) args.push_back(ReadArg(in, objects));
    // Files are written only where the run keeps its own.
    if (NameIs(member, "saveas") && !args.empty()) args[0] = xb::Value::Text(path);
    automation::CallResult r = Call(target, member, kind, args);
    if (r.status == automation::kException && r.description().empty())
      __builtin_trap();  // says why
    if (r.ok() && WorthKeeping(r.value)) {
      if (objects.size() < kMaxObjects)
        objects.push_back(r.value);
      else
        objects[1 + replaced++ % (kMaxObjects - 1)] = r.value;
    }
  }

  // Every workbook still open is saved.
  automation::CallResult books = Call(objects[0], "Workbooks", automation::CallKind::kGet, {});
  if (!books.ok()) __builtin_trap();
  automation::CallResult count = Call(books.value, "Count", automation::CallKind::kGet, {});
  if (!count.ok() || !count.value.IsNumber()) __builtin_trap();
  for (int i = 1; i <= int(count.value.number()); ++i) {
    automation::CallResult book =
        Call(books.value, "Item", automation::CallKind::kMethod, {xb::Value::Number(i)});
    if (!book.ok() || !book.value.IsObject()) __builtin_trap();
    automation::CallResult saved =
        Call(book.value, "SaveAs", automation::CallKind::kMethod, {xb::Value::Text(path)});
    if (!saved.ok() && saved.description().empty()) __builtin_trap();
    std::remove(path.c_str());
  }
  return 0;
}
