/*
 * Models a spreadsheet application behind the automation layer. Each object answers Invoke by
 * looking up a member by lowercased name and call kind, then applying its effect to one shared
 * ModelState. The application hands out workbooks, worksheets, the active sheet and the window.
 * Sheets hand out ranges described by an Area, and ranges hand out font, interior and borders
 * objects bound to the same Area. Because all objects share the state pointer, objects obtained
 * earlier keep writing into what the test later reads, while Workbooks.Add replaces the sheet
 * list.
 */
#include "tests/export/sheet_model.h"

#include <cctype>
#include <fstream>
#include <functional>

namespace export_test {

namespace {

using automation::CallKind;
using automation::CallResult;

// Members are registered in lower case, so this makes name lookup case-insensitive.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

CallResult Status(uint32_t status) {
  CallResult r;
  r.status = status;
  return r;
}
// With no argument the result carries a default-constructed value.
CallResult Ok(xb::Value v = {}) {
  CallResult r;
  r.value = std::move(v);
  return r;
}
CallResult Obj(xb::Ref<xb::Object> o) {
  return Ok(xb::Value::FromObject(std::move(o)));
}

// Members are (name, kind) pairs; a known name with another kind is "not found".
class ModelObject : public automation::Dispatchable {
 public:
  explicit ModelObject(std::shared_ptr<ModelState> state) : state_(std::move(state)) {}
  std::string ClassName() const override { return "MODEL"; }
  // Every call is counted, including failing ones. For example, a Put on "cells", which is only
  // registered for Get, yields kMemberNotFound, while an unregistered name yields kUnknownName.
  CallResult Invoke(std::string_view member, CallKind kind, const automation::Args& args) override {
    ++state_->calls;
    const std::string name = Lower(member);
    bool known = false;
    for (const Member& m : members_) {
      if (m.name != name) continue;
      known = true;
      if (m.kind == kind) return m.run(args);
    }
    return Status(known ? automation::kMemberNotFound : automation::kUnknownName);
  }

 protected:
  struct Member {
    std::string name;
    CallKind kind;
    std::function<CallResult(automation::Args)> run;
  };
  void Add(std::string name, CallKind kind, std::function<CallResult(automation::Args)> run) {
    members_.push_back({std::move(name), kind, std::move(run)});
  }
  std::shared_ptr<ModelState> state_;

 private:
  std::vector<Member> members_;
};

// Range("A1:B2") gives r1=1, c1=1, r2=2, c2=2, which covers four cells. ForEachCell skips the
// whole-sheet and column forms. It creates map entries for cells it visits that did not exist yet.
struct Area {
  std::shared_ptr<SheetState> sheet;
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;  // r1 == 0: all cells; c1 > 0 with r1 == -1: a column
  template <class F>
  void ForEachCell(F f) const {
    if (r1 <= 0) return;
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) f(sheet->cells[{r, c}]);
  }
};

class FontObject : public ModelObject {
 public:
  // For the whole sheet (r1 == 0), size and name are stored as sheet-wide defaults. A name put on
  // cells or columns is accepted but recorded nowhere.
  FontObject(std::shared_ptr<ModelState> s, Area a) : ModelObject(std::move(s)) {
    Add("bold", CallKind::kPut, [a](const auto& v) {
      a.ForEachCell([&](CellState& c) { c.bold = v[0].logical(); });
      return Ok();
    });
    Add("color", CallKind::kPut, [a](const auto& v) {
      a.ForEachCell([&](CellState& c) { c.color = static_cast<int>(v[0].number()); });
      return Ok();
    });
    Add("size", CallKind::kPut, [a](const auto& v) {
      if (a.r1 == 0) a.sheet->all_size = v[0].number();
      a.ForEachCell([&](CellState& c) { c.size = v[0].number(); });
      return Ok();
    });
    Add("name", CallKind::kPut, [a](const auto& v) {
      if (a.r1 == 0) a.sheet->all_font = v[0].text();
      return Ok();
    });
  }
};

class InteriorObject : public ModelObject {
 public:
  InteriorObject(std::shared_ptr<ModelState> s, Area a) : ModelObject(std::move(s)) {
    Add("color", CallKind::kPut, [a](const auto& v) {
      a.ForEachCell([&](CellState& c) { c.fill = static_cast<int>(v[0].number()); });
      return Ok();
    });
  }
};

class BordersObject : public ModelObject {
 public:
  // Each of the three properties appends one line of the form "ref edge property=value", with the
  // value truncated to an int. These lines land in the sheet's borders list in call order.
  BordersObject(std::shared_ptr<ModelState> s, Area a, std::string ref, int edge)
      : ModelObject(std::move(s)) {
    for (const char* p : {"linestyle", "weight", "colorindex"}) {
      Add(p, CallKind::kPut, [a, ref, edge, p](const auto& v) {
        a.sheet->borders.push_back(ref + " " + std::to_string(edge) + " " + p + "=" +
                                   std::to_string(static_cast<int>(v[0].number())));
        return Ok();
      });
    }
  }
};

class RangeObject : public ModelObject {
 public:
  // ref is "all", "cell", "column" or the range text as given. It labels borders and merges.
  RangeObject(std::shared_ptr<ModelState> s, Area a, std::string ref) : ModelObject(s) {
    Add("font", CallKind::kGet, [s, a](const auto&) { return Obj(xb::MakeRef<FontObject>(s, a)); });
    Add("interior", CallKind::kGet,
        [s, a](const auto&) { return Obj(xb::MakeRef<InteriorObject>(s, a)); });
    Add("borders", CallKind::kGet, [s, a, ref](const auto& v) {
      return Obj(xb::MakeRef<BordersObject>(s, a, ref, static_cast<int>(v[0].number())));
    });
    Add("value", CallKind::kPut, [a](const auto& v) {
      a.ForEachCell([&](CellState& c) { c.value = v[0]; });
      return Ok();
    });
    Add("select", CallKind::kMethod, [a](const auto&) {
      a.sheet->selection = {a.r1, a.c1};
      return Ok();
    });
    // Only the top-left cell survives the merge; values and fonts already on the other cells are
    // erased. A later ForEachCell over the range recreates them as empty entries.
    Add("merge", CallKind::kMethod, [a, ref](const auto&) {
      a.sheet->merges.push_back(ref);
      for (int r = a.r1; r <= a.r2; ++r)
        for (int c = a.c1; c <= a.c2; ++c)
          if (r != a.r1 || c != a.c1) a.sheet->cells.erase({r, c});
      return Ok();
    });
    // A column range records the alignment on the column; a cell range sets it on each cell.
    Add("horizontalalignment", CallKind::kPut, [a](const auto& v) {
      const int align = static_cast<int>(v[0].number());
      if (a.r1 == -1) a.sheet->columns[a.c1].align = align;
      a.ForEachCell([&](CellState& c) { c.align = align; });
      return Ok();
    });
    // Accepted on any range but recorded only for a column; the same holds for numberformat below.
    Add("columnwidth", CallKind::kPut, [a](const auto& v) {
      if (a.r1 == -1) a.sheet->columns[a.c1].width = v[0].number();
      return Ok();
    });
    Add("numberformat", CallKind::kPut, [a](const auto& v) {
      if (a.r1 == -1) a.sheet->columns[a.c1].format = v[0].text();
      return Ok();
    });
  }
};

class SheetObject : public ModelObject {
 public:
  SheetObject(std::shared_ptr<ModelState> s, std::shared_ptr<SheetState> sheet) : ModelObject(s) {
    Add("name", CallKind::kPut, [sheet](const auto& v) {
      sheet->name = v[0].text();
      return Ok();
    });
    // After the delete, Worksheets(n) counts over the remaining sheets, so later indices shift
    // down.
    Add("delete", CallKind::kMethod, [s, sheet](const auto&) {
      sheet->deleted = true;
      auto& list = s->sheets;
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == sheet) list.erase(list.begin() + static_cast<long>(i));
      }
      return Ok();
    });
    // With no arguments this returns the whole sheet, with two a single cell; any other count is
    // kBadParamCount.
    Add("cells", CallKind::kGet, [s, sheet](const auto& v) {
      if (v.empty()) return Obj(xb::MakeRef<RangeObject>(s, Area{sheet}, "all"));
      if (v.size() != 2) return Status(automation::kBadParamCount);
      const int r = static_cast<int>(v[0].number()), c = static_cast<int>(v[1].number());
      return Obj(xb::MakeRef<RangeObject>(s, Area{sheet, r, c, r, c}, "cell"));
    });
    Add("columns", CallKind::kGet, [s, sheet](const auto& v) {
      const int c = static_cast<int>(v[0].number());
      return Obj(xb::MakeRef<RangeObject>(s, Area{sheet, -1, c, -1, c}, "column"));
    });
    // A reference that ParseRange rejects, such as "a1" or "$A$1", is reported as kException.
    Add("range", CallKind::kGet, [s, sheet](const auto& v) {
      Area a{sheet};
      if (!ParseRange(v[0].text(), &a.r1, &a.c1, &a.r2, &a.c2))
        return Status(automation::kException);
      return Obj(xb::MakeRef<RangeObject>(s, a, v[0].text()));
    });
  }
};

class WindowObject : public ModelObject {
 public:
  explicit WindowObject(std::shared_ptr<ModelState> s) : ModelObject(s) {
    // The freeze is taken from the first sheet's last Select, whichever sheet the window shows. A
    // false argument changes nothing.
    Add("freezepanes", CallKind::kPut, [s](const auto& v) {
      if (v[0].logical() && !s->sheets.empty()) s->sheets[0]->freeze_at = s->sheets[0]->selection;
      return Ok();
    });
  }
};

class SheetsObject : public ModelObject {
 public:
  explicit SheetsObject(std::shared_ptr<ModelState> s) : ModelObject(s) {
    Add("count", CallKind::kGet, [s](const auto&) {
      return Ok(xb::Value::Number(static_cast<double>(s->sheets.size()), 0));
    });
  }
};

class BookObject : public ModelObject {
 public:
  explicit BookObject(std::shared_ptr<ModelState> s) : ModelObject(s) {
    // With fail_save set, the call returns an exception result and records no path. Otherwise the
    // path is recorded, and with save_writes a small file is written so that checks for the file's
    // existence succeed.
    Add("saveas", CallKind::kMethod, [s](const auto& v) {
      if (s->fail_save) {
        return automation::ExceptionResult({"", "Cannot save the workbook", 0x800A03EC});
      }
      s->saved_paths.push_back(v[0].text());
      if (s->save_writes) std::ofstream(v[0].text()) << "workbook\n";
      return Ok();
    });
  }
};

class BooksObject : public ModelObject {
 public:
  explicit BooksObject(std::shared_ptr<ModelState> s) : ModelObject(s) {
    // Drops every existing sheet and creates sheets_in_new_workbook new ones; 3 gives Sheet1,
    // Sheet2 and Sheet3. Sheet objects handed out earlier still point at the old states.
    Add("add", CallKind::kMethod, [s](const auto&) {
      s->sheets.clear();
      for (int i = 1; i <= s->sheets_in_new_workbook; ++i) {
        auto sheet = std::make_shared<SheetState>();
        sheet->name = "Sheet" + std::to_string(i);
        s->sheets.push_back(sheet);
      }
      return Obj(xb::MakeRef<BookObject>(s));
    });
  }
};

class AppObject : public ModelObject {
 public:
  explicit AppObject(std::shared_ptr<ModelState> s) : ModelObject(s) {
    Add("workbooks", CallKind::kGet, [s](const auto&) { return Obj(xb::MakeRef<BooksObject>(s)); });
    Add("sheets", CallKind::kGet, [s](const auto&) { return Obj(xb::MakeRef<SheetsObject>(s)); });
    // The index is 1-based. Zero, negative or past-the-end values give kException.
    Add("worksheets", CallKind::kGet, [s](const auto& v) {
      const int n = static_cast<int>(v[0].number());
      if (n < 1 || n > static_cast<int>(s->sheets.size())) return Status(automation::kException);
      return Obj(xb::MakeRef<SheetObject>(s, s->sheets[static_cast<size_t>(n - 1)]));
    });
    Add("displayalerts", CallKind::kPut, [s](const auto& v) {
      s->display_alerts = v[0].logical();
      return Ok();
    });
    Add("visible", CallKind::kPut, [s](const auto& v) {
      s->visible = v[0].logical();
      return Ok();
    });
    // The active sheet is always the first one in the list.
    Add("activesheet", CallKind::kGet, [s](const auto&) {
      if (s->sheets.empty()) return Status(automation::kException);
      return Obj(xb::MakeRef<SheetObject>(s, s->sheets[0]));
    });
    Add("activewindow", CallKind::kGet,
        [s](const auto&) { return Obj(xb::MakeRef<WindowObject>(s)); });
  }
};

// "AB" gives 1 * 26 + 2 = 28 and "D" gives 4. Only upper-case letters are expected.
int ColumnOf(const std::string& letters) {
  int c = 0;
  for (char ch : letters) c = c * 26 + (ch - 'A' + 1);
  return c;
}

// Needs at least one upper-case letter followed by at least one digit and nothing else. "B12"
// gives column 2, row 12, while "B" or "12" fail.
bool ParseCell(const std::string& s, int* r, int* c) {
  size_t i = 0;
  while (i < s.size() && std::isupper(static_cast<unsigned char>(s[i]))) ++i;
  if (i == 0 || i == s.size()) return false;
  for (size_t j = i; j < s.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  *c = ColumnOf(s.substr(0, i));
  *r = std::stoi(s.substr(i));
  return true;
}

}  // namespace

// A single cell gives both corners the same. "A1:D1" gives rows 1 to 1 and columns 1 to 4. Both
// halves must parse.
bool ParseRange(const std::string& ref, int* r1, int* c1, int* r2, int* c2) {
  const size_t colon = ref.find(':');
  if (colon == std::string::npos) {
    if (!ParseCell(ref, r1, c1)) return false;
    *r2 = *r1;
    *c2 = *c1;
    return true;
  }
  return ParseCell(ref.substr(0, colon), r1, c1) && ParseCell(ref.substr(colon + 1), r2, c2);
}

// Every object reached from this application shares the given state.
xb::Ref<automation::Dispatchable> NewModelApplication(std::shared_ptr<ModelState> state) {
  return xb::MakeRef<AppObject>(std::move(state));
}

}  // namespace export_test
