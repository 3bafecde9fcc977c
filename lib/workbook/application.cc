/*
 * Implements the application object and the workbook collection. Each Invoke looks the member name
 * up in a static table of lambdas and runs the match through Dispatch. Both objects hold the same
 * AppState through a shared pointer, so a Workbooks object made fresh on every access still reads
 * and changes the one list of workbooks and the one active index. Members that act on the active
 * workbook go through a helper that answers "No workbook is open." when there is none.
 */
#include "workbook/application.h"

#include "workbook/member_table.h"
#include "workbook/objects.h"

namespace wb {

xb::Ref<Dispatchable> NewApplication(const Options& options) {
  return xb::MakeRef<ApplicationObject>(options);
}

// Each application gets a state of its own; the options are kept in it because Workbooks.Add reads
// sheets_in_new_workbook from there on every call.
ApplicationObject::ApplicationObject(const Options& o) : state_(std::make_shared<AppState>()) {
  state_->options = o;
}

namespace {

// An argument-less read returns the flag. Every other call, a read with arguments included, needs
// exactly one argument convertible to a logical, and that value is stored in the flag.
CallResult LogicalProperty(bool& field, CallKind kind, Args args) {
  if (IsRead(kind) && args.empty()) return Ok(xb::Value::Logical(field));
  if (args.size() != 1) return BadParamCount();
  if (!ArgBool(args, 0, &field)) return TypeMismatch();
  return Ok();
}

CallResult NoWorkbook() {
  return Failure("No workbook is open.");
}

}  // namespace

CallResult ApplicationObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  using App = ApplicationObject;
  // The active workbook's sheet collection, sheet or window.
  static constexpr auto kActive = [](App& a, CallResult (*use)(WorkbookObject&, Args), Args args) {
    // A null reference means no workbook is active (active_workbook -1); the member's own work
    // then never runs.
    xb::Ref<WorkbookObject> book = a.state_->Active();
    return book ? use(*book, args) : NoWorkbook();
  };
  // Built once on the first call and shared by every application object; the lambdas get the
  // object as a parameter, so nothing is captured.
  static const Member<App> members[] = {
      {"displayalerts", kAnyUse,
       [](App& a, CallKind k, Args v) { return LogicalProperty(a.state_->display_alerts, k, v); }},
      {"visible", kAnyUse,
       [](App& a, CallKind k, Args v) { return LogicalProperty(a.state_->visible, k, v); }},
      {"screenupdating", kAnyUse,
       [](App& a, CallKind k, Args v) { return LogicalProperty(a.state_->screen_updating, k, v); }},
      {"name", kReadUses, [](App&, CallKind, Args) { return Ok(xb::Value::Text(kServerName)); }},
      {"workbooks", kReadUses,
       [](App& a, CallKind, Args v) {
         // A new collection object on each access, over the same shared state; Workbooks(n) is
         // passed on to Item.
         auto books = xb::MakeRef<WorkbooksObject>(a.state_);
         if (v.empty()) return ObjectResult(books);
         return books->Invoke("item", CallKind::kMethod, v);
       }},
      {"quit", kReadUses,
       [](App& a, CallKind, Args) {
         // Quit empties the list and sets the active index to -1, so every active-workbook member
         // afterwards answers NoWorkbook.
         a.state_->workbooks.clear();
         a.state_->active_workbook = -1;
         a.state_->visible = false;
         return Ok();
       }},
      {"sheets", kReadUses,
       [](App& a, CallKind, Args v) {
         // Sheets and Worksheets run the same lambda.
         return kActive(
             a, [](WorkbookObject& b, Args w) { return b.Sheet(w); }, v);
       }},
      {"worksheets", kReadUses,
       [](App& a, CallKind, Args v) {
         return kActive(
             a, [](WorkbookObject& b, Args w) { return b.Sheet(w); }, v);
       }},
      {"activeworkbook", kReadUses,
       [](App& a, CallKind, Args v) {
         return kActive(
             a, [](WorkbookObject& b, Args) { return ObjectResult(xb::Ref<WorkbookObject>(&b)); },
             v);
       }},
      {"activesheet", kReadUses,
       [](App& a, CallKind, Args v) {
         return kActive(
             a, [](WorkbookObject& b, Args) { return ObjectResult(b.ActiveSheet()); }, v);
       }},
      {"activewindow", kReadUses,
       [](App& a, CallKind, Args v) {
         return kActive(
             a, [](WorkbookObject& b, Args) { return b.Window(); }, v);
       }},
  };
  static const MemberTable<App> table(members);
  return Dispatch(table, *this, m, kind, args);
}

// Without an argument the count comes from the options; the template -4167 forces one sheet. The
// name counts up from books_made, which Quit does not reset: three Adds, then Quit, then Add gives
// "Book4".
CallResult WorkbooksObject::Add(const std::shared_ptr<AppState>& state, Args args) {
  int sheets = state->options.sheets_in_new_workbook;
  if (HasArg(args, 0)) {
    long kind = 0;
    // The one template this engine knows: a workbook of a single worksheet.
    if (!ArgInt(args, 0, &kind) || kind != -4167)
      return Failure(
          "Workbooks.Add: only a new workbook or the single-worksheet template (-4167) can be "
          "made.");
    sheets = 1;
  }
  // This check also catches a bad sheets_in_new_workbook option.
  if (sheets < 1 || sheets > 255) return Failure("A new workbook must have 1 to 255 sheets.");
  auto book = WorkbookObject::New(state, "Book" + std::to_string(++state->books_made), sheets);
  state->workbooks.push_back(book);
  // The new workbook is the last entry, and it becomes active.
  state->active_workbook = int(state->workbooks.size()) - 1;
  return ObjectResult(book);
}

CallResult WorkbooksObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  using Books = WorkbooksObject;
  static const Member<Books> members[] = {
      {"add", kReadUses, [](Books& b, CallKind, Args v) { return Add(b.state_, v); }},
      {"count", kReadUses,
       [](Books& b, CallKind, Args) {
         return Ok(xb::Value::Number(double(b.state_->workbooks.size())));
       }},
      {"item", kReadUses,
       [](Books& b, CallKind, Args v) {
         // Item is 1-based: with three workbooks, Item(2) returns workbooks[1], and Item(0) or
         // Item(4) fail.
         long n = 0;
         if (v.size() != 1) return BadParamCount();
         if (!ArgInt(v, 0, &n)) return TypeMismatch();
         if (n < 1 || n > long(b.state_->workbooks.size()))
           return Failure("There is no workbook " + std::to_string(n) + ".");
         return ObjectResult(b.state_->workbooks[n - 1]);
       }},
  };
  static const MemberTable<Books> table(members);
  return Dispatch(table, *this, m, kind, args);
}

}  // namespace wb
