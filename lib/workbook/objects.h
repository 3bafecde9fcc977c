// The objects of the engine's automation model. Internal to lib/workbook: callers know
// them only as Dispatchable (see application.h for the root).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "workbook/application.h"
#include "workbook/call_result.h"
#include "workbook/workbook_data.h"

namespace wb {

class WorkbookObject;
class SheetObject;

struct AppState {
  Options options;
  std::vector<xb::Ref<WorkbookObject>> workbooks;
  int active_workbook = -1;
  bool display_alerts = true;
  bool visible = false;
  bool screen_updating = true;
  int books_made = 0;
  xb::Ref<WorkbookObject> Active() const {
    return active_workbook >= 0 ? workbooks[active_workbook] : nullptr;
  }
};

class ApplicationObject : public Dispatchable {
 public:
  explicit ApplicationObject(const Options& o);
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Application"; }
  const char* Unusable() const { return nullptr; }

 private:
  std::shared_ptr<AppState> state_;
};

class WorkbooksObject : public Dispatchable {
 public:
  explicit WorkbooksObject(std::shared_ptr<AppState> s) : state_(std::move(s)) {}
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Workbooks"; }
  const char* Unusable() const { return nullptr; }
  static CallResult Add(const std::shared_ptr<AppState>& state, Args args);

 private:
  std::shared_ptr<AppState> state_;
};

class WorkbookObject : public Dispatchable {
 public:
  WorkbookObject(std::shared_ptr<AppState> app, std::string name);
  ~WorkbookObject() override;
  static xb::Ref<WorkbookObject> New(std::shared_ptr<AppState> app, std::string name, int sheets);
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Workbook"; }
  const char* Unusable() const { return nullptr; }

  WorkbookData& data() { return *data_; }
  bool closed() const { return closed_; }
  // Live sheets in tab order.
  const std::vector<xb::Ref<SheetObject>>& sheets() const { return sheets_; }
  xb::Ref<SheetObject> ActiveSheet() const;
  void Activate(const SheetObject* sheet);
  CallResult Sheet(Args args);  // Sheets(n | name) or the collection
  CallResult DeleteSheet(SheetObject* sheet);
  CallResult AddSheet();
  CallResult Window();
  std::shared_ptr<AppState> app() const { return app_.lock(); }
  bool SheetNameTaken(const std::string& name, const SheetObject* except) const;

 private:
  CallResult SaveAs(Args args);
  CallResult Close();
  std::weak_ptr<AppState> app_;
  std::shared_ptr<WorkbookData> data_;
  std::vector<xb::Ref<SheetObject>> sheets_;
  std::string path_;
  bool closed_ = false;
  int sheets_made_ = 0;
};

class SheetsObject : public Dispatchable {
 public:
  explicit SheetsObject(xb::Ref<WorkbookObject> b) : book_(std::move(b)) {}
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Sheets"; }
  const char* Unusable() const;

 private:
  xb::Ref<WorkbookObject> book_;
};

class RangeObject;
struct Area;

class SheetObject : public Dispatchable {
 public:
  // The sheet does not keep its workbook alive: the workbook holds its sheets, and
  // tells each that it is gone (Orphan) when it goes or deletes the sheet.
  SheetObject(WorkbookObject* b, std::shared_ptr<WorkbookData> d, std::shared_ptr<SheetData> s)
      : book_(std::move(b)), book_data_(std::move(d)), data_(std::move(s)) {}
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Worksheet"; }
  const char* Unusable() const;

  SheetData& data() { return *data_; }
  WorkbookData& book_data() { return *book_data_; }
  const std::shared_ptr<SheetData>& data_ptr() const { return data_; }
  bool alive() const { return !data_->deleted; }
  // Null once the workbook is gone or the sheet deleted.
  xb::Ref<WorkbookObject> book() const { return xb::Ref<WorkbookObject>(book_); }
  void Orphan() { book_ = nullptr; }

  // The range of a Cells use. An export makes one for every value and format and drops
  // it at once, so the sheet keeps the last one it made and hands it out again, aimed
  // at the new cells, while no one else holds it.
  xb::Ref<RangeObject> CellRange(int row, int column);  // 0-based
  // The spare range holds its sheet: the workbook breaks that cycle when the sheet
  // leaves it (deleted, the workbook closed or gone); no spare is kept after that.
  void DropSpare();

 private:
  WorkbookObject* book_;
  std::shared_ptr<WorkbookData> book_data_;
  std::shared_ptr<SheetData> data_;
  xb::Ref<RangeObject> spare_;
  bool keeps_spare_ = true;
};

// What a range covers: a rectangle of cells, whole columns, or the whole sheet.
struct Area {
  enum class Kind { kCells, kColumns, kAll } kind = Kind::kCells;
  Rect rect;
};

class RangeObject;

// Font, Interior and Border objects of a range: they format its cells. Each lives
// inside its range and counts its handles on the range's count, so a Font use makes no
// object and keeps the range alive as long as it is held.
class FontObject final : public Dispatchable {
 public:
  explicit FontObject(RangeObject* r);
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Font"; }
  const char* Unusable() const;
  RangeObject& range() { return *range_; }

 private:
  RangeObject* range_;
};

class InteriorObject final : public Dispatchable {
 public:
  explicit InteriorObject(RangeObject* r);
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Interior"; }
  const char* Unusable() const;
  RangeObject& range() { return *range_; }

 private:
  RangeObject* range_;
};

class BorderObject final : public Dispatchable {
 public:
  // `edges`: a bit per Edge; the whole Borders collection sets all four.
  BorderObject(RangeObject* r, unsigned edges);
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return edges_ == 0xF ? "Borders" : "Border"; }
  const char* Unusable() const;
  RangeObject& range() { return *range_; }
  // The first of its edges, as it is now (a copy: formatting may move the styles).
  Border FirstEdge() const;
  void FormatEdges(StyleProperty p, int16_t value);

 private:
  RangeObject* range_;
  unsigned edges_;
};

class RangeObject final : public Dispatchable {
 public:
  RangeObject(xb::Ref<SheetObject> s, Area a)
      : sheet_(std::move(s)),
        area_(a),
        font_(this),
        interior_(this),
        borders_{{this, 1}, {this, 2}, {this, 4}, {this, 8}, {this, 0xF}} {}
  RangeObject(const RangeObject&) = delete;
  RangeObject& operator=(const RangeObject&) = delete;
  // A range from the recycled blocks of its kind (see recycled.h).
  static xb::Ref<RangeObject> Make(xb::Ref<SheetObject> s, Area a);
  static void* operator new(size_t size);
  static void operator delete(void* p);

  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  xb::Value DefaultValue() override;
  std::string ClassName() const override { return "Range"; }
  const char* Unusable() const;

  const Area& area() const { return area_; }
  // For SheetObject::CellRange only: a range no one else holds, aimed anew.
  // Field by field: the caller has just made the numbers.
  void Reaim(int row, int column) {
    area_.kind = Area::Kind::kCells;
    area_.rect.first_row = area_.rect.last_row = row;
    area_.rect.first_column = area_.rect.last_column = column;
  }
  SheetObject& sheet() { return *sheet_; }
  bool alive() const { return sheet_->alive(); }
  void Format(StyleChange change) { Format(area_, change); }
  void Format(const Area& area, StyleChange change);
  const Style& StyleOf() const;

  // The members (range_object.cc).
  CallResult Value(CallKind kind, Args args);
  CallResult Select();
  CallResult Merge();
  CallResult Borders(Args args);
  CallResult Font() { return Part(&font_); }
  CallResult Interior() { return Part(&interior_); }

 private:
  CallResult Part(Dispatchable* part) { return ObjectResult(xb::Ref<Dispatchable>(part)); }
  xb::Ref<SheetObject> sheet_;
  Area area_;
  FontObject font_;
  InteriorObject interior_;
  BorderObject borders_[5];  // edges 7 to 10, then all four
};

class WindowObject : public Dispatchable {
 public:
  explicit WindowObject(xb::Ref<WorkbookObject> b) : book_(std::move(b)) {}
  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  std::string ClassName() const override { return "Window"; }
  const char* Unusable() const;

 private:
  xb::Ref<WorkbookObject> book_;
};

// The parts count on their range (see xb::Object::CountOn).
inline FontObject::FontObject(RangeObject* r) : range_(r) {
  CountOn(r);
}
inline InteriorObject::InteriorObject(RangeObject* r) : range_(r) {
  CountOn(r);
}
inline BorderObject::BorderObject(RangeObject* r, unsigned edges) : range_(r), edges_(edges) {
  CountOn(r);
}

// A cell reference such as "A1", "$B$2" or "A1:D1" (1-based text, 0-based result).
bool ParseReference(std::string_view text, Rect* rect);

}  // namespace wb
