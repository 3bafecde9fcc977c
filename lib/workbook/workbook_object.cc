/*
 * Implements the automation objects over a workbook's data: the workbook itself and the Sheets and
 * Window objects it hands out. The workbook keeps its sheet objects in sheets_ in the same order
 * as data_->sheets, and adding or deleting a sheet changes both, so a position found in one holds
 * for the other; active_sheet is a position in data_->sheets. Once Close sets closed_, the members
 * guarded by kOpen fail with a message, while name, fullname and path still answer. Sheet names
 * compare without regard to case through Upper.
 */
#include <algorithm>

#include "workbook/member_table.h"
#include "workbook/objects.h"
#include "workbook/workbook_file.h"

namespace wb {

namespace {

// Upper-cases the ASCII letters and the bytes 0xE0 to 0xFE other than 0xF7 by subtracting 32 (0xE9
// becomes 0xC9), leaving every other byte as it is, so that sheet names match without regard to
// case.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) c = char(b - 32);
  }
  return u;
}

// The part after the last slash or backslash: "C:\books\a.xls" gives "a.xls", and a path with
// neither is returned whole.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

WorkbookObject::WorkbookObject(std::shared_ptr<AppState> app, std::string name)
    : app_(app), data_(std::make_shared<WorkbookData>()) {
  data_->name = std::move(name);
  // Without an application the workbook keeps the data's default code page.
  if (app) data_->code_page = app->options.code_page;
}

// Each sheet object is orphaned and its spare released, as DeleteSheet does for a single sheet.
WorkbookObject::~WorkbookObject() {
  for (const auto& s : sheets_) {
    s->Orphan();
    s->DropSpare();
  }
}

xb::Ref<WorkbookObject> WorkbookObject::New(std::shared_ptr<AppState> app, std::string name,
                                            int sheets) {
  auto book = xb::MakeRef<WorkbookObject>(std::move(app), std::move(name));
  for (int i = 0; i < sheets; ++i) book->AddSheet();  // the sheets know their workbook
  // AddSheet leaves active_sheet alone, so the first sheet is made active here.
  book->data_->active_sheet = 0;
  return book;
}

// Matches the sheet data at active_sheet against each object's data; when none matches, the first
// sheet object is returned.
xb::Ref<SheetObject> WorkbookObject::ActiveSheet() const {
  for (const auto& s : sheets_) {
    if (s->data_ptr() == data_->sheets[data_->active_sheet]) return s;
  }
  return sheets_.front();
}

// Sets active_sheet to the position of the sheet's data in data_->sheets; a sheet not found there
// leaves the active sheet unchanged.
void WorkbookObject::Activate(const SheetObject* sheet) {
  for (size_t i = 0; i < data_->sheets.size(); ++i) {
    if (data_->sheets[i].get() == &const_cast<SheetObject*>(sheet)->data())
      data_->active_sheet = int(i);
  }
}

// The comparison ignores case through Upper; except lets a sheet be checked against all the others
// but itself.
bool WorkbookObject::SheetNameTaken(const std::string& name, const SheetObject* except) const {
  const std::string upper = Upper(name);
  for (const auto& s : sheets_) {
    if (s.get() != except && Upper(s->data().name) == upper) return true;
  }
  return false;
}

CallResult WorkbookObject::AddSheet() {
  if (sheets_.size() >= 255) return Failure("A workbook holds at most 255 sheets.");
  std::string name;
  // sheets_made_ only grows, so a number is not reused after a deletion, and a name already taken
  // is skipped: with sheets_made_ at 3 and a sheet renamed Sheet4, Sheet4 is tried, then Sheet5.
  do {
    name = "Sheet" + std::to_string(++sheets_made_);
  } while (SheetNameTaken(name, nullptr));
  auto data = std::make_shared<SheetData>(data_.get());
  data->name = name;
  // New sheets are appended at the end of the tabs.
  auto object = xb::MakeRef<SheetObject>(this, data_, data);
  // Appending to both vectors keeps them in the same order.
  data_->sheets.push_back(data);
  sheets_.push_back(object);
  return ObjectResult(object);
}

CallResult WorkbookObject::Sheet(Args args) {
  if (closed_) return Failure("The workbook has been closed.");
  // No argument gives the Sheets collection; a number is a 1-based position; any other text is
  // matched as a name without regard to case.
  if (args.empty()) return ObjectResult(xb::MakeRef<SheetsObject>(xb::Ref<WorkbookObject>(this)));
  if (args.size() != 1) return BadParamCount();
  long n = 0;
  std::string name;
  if (ArgInt(args, 0, &n)) {
    // Positions are 1-based: with 3 sheets, 1 to 3 are valid and 3 gives sheets_[2].
    if (n < 1 || n > long(sheets_.size()))
      return Failure("There is no sheet " + std::to_string(n) + "; the workbook has " +
                     std::to_string(sheets_.size()) + ".");
    return ObjectResult(sheets_[n - 1]);
  }
  if (!ArgText(args, 0, &name)) return TypeMismatch();
  const std::string upper = Upper(name);
  for (const auto& s : sheets_) {
    if (Upper(s->data().name) == upper) return ObjectResult(s);
  }
  return Failure("There is no sheet named \"" + name + "\".");
}

CallResult WorkbookObject::DeleteSheet(SheetObject* sheet) {
  if (sheets_.size() == 1) return Failure("A workbook must contain at least one worksheet.");
  auto it =
      std::find_if(sheets_.begin(), sheets_.end(), [&](const auto& s) { return s.get() == sheet; });
  if (it == sheets_.end()) return Failure("The worksheet has been deleted.");
  // The active sheet is taken before the vectors change, since its position goes stale once an
  // entry is erased.
  const SheetData* active = data_->sheets[data_->active_sheet].get();
  const size_t position = size_t(it - sheets_.begin());
  sheet->data().deleted = true;
  sheet->Orphan();  // a deleted sheet answers nothing more (Unusable)
  sheet->DropSpare();
  sheets_.erase(it);
  auto& all = data_->sheets;
  all.erase(std::find(all.begin(), all.end(), sheet->data_ptr()));
  // The sheet after a deleted active sheet becomes active (the one before, at the end).
  const SheetData* next =
      active == &sheet->data() ? &sheets_[std::min(position, sheets_.size() - 1)]->data() : active;
  // After the erase, position names the sheet that followed the deleted one: deleting the active
  // third of three gives min(2, 1) = 1, the new last sheet. The index is looked up again because
  // every sheet after the deleted one moved down by one.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].get() == next) data_->active_sheet = int(i);
  }
  return Ok();
}

CallResult WorkbookObject::Window() {
  if (closed_) return Failure("The workbook has been closed.");
  return ObjectResult(xb::MakeRef<WindowObject>(xb::Ref<WorkbookObject>(this)));
}

CallResult WorkbookObject::SaveAs(Args args) {
  std::string path;
  if (args.empty()) return BadParamCount();
  if (!ArgText(args, 0, &path)) return TypeMismatch();
  if (path.empty()) return Failure("SaveAs needs a file name.");
  // A second argument, when given, must be one of the two Excel 97-2003 format numbers; Save
  // passes only the path and so skips this check.
  if (HasArg(args, 1)) {
    long format = 0;
    // Excel 97-2003 workbook: the "normal" constant -4143 or its own number 56.
    if (!ArgInt(args, 1, &format) || (format != -4143 && format != 56))
      return Failure("This engine saves only Excel 97-2003 workbooks (file format -4143 or 56).");
  }
  std::shared_ptr<AppState> app = app_.lock();
  // Without an application the file gets an empty user name.
  const xb::Status saved =
      SaveWorkbookFile(*data_, path, app ? app->options.user_name : std::string());
  if (!saved.ok())
    return Failure("The workbook could not be saved as \"" + path + "\". " + saved.message());
  // path_ and the name change only after a successful save, so a failed SaveAs leaves fullname as
  // it was.
  path_ = path;
  data_->name = FileNameOf(path);
  return Ok(xb::Value::Logical(true));
}

// Each member is a lambda in a table built once, on the first call; kOpen wraps the members that
// fail on a closed workbook, while sheets, worksheets, name, fullname and path answer without it
// (Sheet checks closed_ itself).
CallResult WorkbookObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  using Book = WorkbookObject;
  // The members that need an open workbook.
  static constexpr auto kOpen = [](Book& b, CallResult (*use)(Book&, Args), Args v) {
    return b.closed_ ? Failure("The workbook has been closed.") : use(b, v);
  };
  static const Member<Book> members[] = {
      {"sheets", kReadUses, [](Book& b, CallKind, Args v) { return b.Sheet(v); }},
      {"worksheets", kReadUses, [](Book& b, CallKind, Args v) { return b.Sheet(v); }},
      {"name", kReadUses,
       [](Book& b, CallKind, Args) { return Ok(xb::Value::Text(b.data_->name)); }},
      {"fullname", kReadUses,
       [](Book& b, CallKind, Args) {
         // An unsaved workbook's full name is its name.
         return Ok(xb::Value::Text(b.path_.empty() ? b.data_->name : b.path_));
       }},
      {"path", kReadUses,
       [](Book& b, CallKind, Args) {
         // The directory part of the saved path, empty before the first save: "C:\books\a.xls"
         // gives "C:\books".
         const size_t slash = b.path_.find_last_of("/\\");
         return Ok(xb::Value::Text(slash == std::string::npos ? "" : b.path_.substr(0, slash)));
       }},
      {"saveas", kReadUses,
       [](Book& b, CallKind, Args v) {
         return kOpen(
             b, [](Book& o, Args w) { return o.SaveAs(w); }, v);
       }},
      {"save", kReadUses,
       [](Book& b, CallKind, Args v) {
         return kOpen(
             b,
             [](Book& o, Args) {
               // Save reuses SaveAs with the stored path as its only argument.
               if (o.path_.empty())
                 return Failure("The workbook has no file name yet; use SaveAs.");
               const xb::Value path = xb::Value::Text(o.path_);
               return o.SaveAs(Args(&path, 1));
             },
             v);
       }},
      {"activesheet", kReadUses,
       [](Book& b, CallKind, Args v) {
         return kOpen(
             b, [](Book& o, Args) { return ObjectResult(o.ActiveSheet()); }, v);
       }},
      {"activate", kReadUses,
       [](Book& b, CallKind, Args v) {
         return kOpen(
             b,
             [](Book& o, Args) {
               // Makes this workbook the application's active one when the application still
               // exists; a workbook missing from its list changes nothing.
               if (std::shared_ptr<AppState> app = o.app_.lock()) {
                 for (size_t i = 0; i < app->workbooks.size(); ++i) {
                   if (app->workbooks[i].get() == &o) app->active_workbook = int(i);
                 }
               }
               return Ok();
             },
             v);
       }},
      {"close", kReadUses,
       [](Book& b, CallKind, Args v) {
         return kOpen(
             b, [](Book& o, Args) { return o.Close(); }, v);
       }},
  };
  static const MemberTable<Book> table(members);
  return Dispatch(table, *this, m, kind, args);
}

// The workbook leaves the application without being saved.
CallResult WorkbookObject::Close() {
  // This marks the sheet data deleted and releases the spares without orphaning the sheet objects,
  // unlike the destructor and DeleteSheet.
  closed_ = true;
  for (const auto& s : sheets_) {
    s->data().deleted = true;
    s->DropSpare();
  }
  if (std::shared_ptr<AppState> app = app_.lock()) {
    auto& books = app->workbooks;
    auto it =
        std::find_if(books.begin(), books.end(), [&](const auto& b) { return b.get() == this; });
    if (it != books.end()) books.erase(it);
    // The last workbook left in the application's list becomes active, or -1 when none is left.
    app->active_workbook = books.empty() ? -1 : int(books.size()) - 1;
  }
  return Ok();
}

// The collection itself is always usable; each member checks for a closed workbook through kOpen
// instead.
const char* SheetsObject::Unusable() const {
  return nullptr;
}

CallResult SheetsObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  using Sheets = SheetsObject;
  static constexpr auto kOpen = [](Sheets& s, CallResult (*use)(WorkbookObject&, Args), Args v) {
    return s.book_->closed() ? Failure("The workbook has been closed.") : use(*s.book_, v);
  };
  static const Member<Sheets> members[] = {
      {"count", kReadUses,
       [](Sheets& s, CallKind, Args v) {
         return kOpen(
             s,
             [](WorkbookObject& b, Args) {
               return Ok(xb::Value::Number(double(b.sheets().size())));
             },
             v);
       }},
      {"item", kReadUses,
       [](Sheets& s, CallKind, Args v) {
         // Unlike Sheets, which returns the collection when called without arguments, Item needs
         // one.
         return kOpen(
             s, [](WorkbookObject& b, Args w) { return w.empty() ? BadParamCount() : b.Sheet(w); },
             v);
       }},
      {"add", kReadUses,
       [](Sheets& s, CallKind, Args v) {
         return kOpen(
             s,
             [](WorkbookObject& b, Args) {
               CallResult added = b.AddSheet();
               // A sheet added through the collection also becomes the active sheet.
               if (added.ok()) b.Activate(static_cast<SheetObject*>(added.value.object().get()));
               return added;
             },
             v);
       }},
  };
  static const MemberTable<Sheets> table(members);
  return Dispatch(table, *this, m, kind, args);
}

const char* WindowObject::Unusable() const {
  return book_->closed() ? "The workbook has been closed." : nullptr;
}

CallResult WindowObject::Invoke(std::string_view m, CallKind kind, const Args& args) {
  static const Member<WindowObject> members[] = {
      {"freezepanes", kAnyUse,
       [](WindowObject& w, CallKind k, Args v) {
         // Acts on the workbook's active sheet.
         SheetData& sheet = w.book_->ActiveSheet()->data();
         const bool frozen = sheet.frozen_rows > 0 || sheet.frozen_columns > 0;
         // A read without arguments reports whether any rows or columns are frozen; otherwise
         // exactly one Boolean is required.
         if (IsRead(k) && v.empty()) return Ok(xb::Value::Logical(frozen));
         if (v.size() != 1) return BadParamCount();
         bool freeze = false;
         if (!ArgBool(v, 0, &freeze)) return TypeMismatch();
         // Freezing when panes are already frozen keeps the existing split.
         if (!freeze) {
           sheet.frozen_rows = sheet.frozen_columns = 0;
         } else if (!frozen) {
           // The rows above and the columns left of the active cell stay in view.
           sheet.frozen_rows = sheet.active_row;
           // With the active cell at row 3, column 2 (0-based), rows 0 to 2 and columns 0 and 1
           // are frozen.
           sheet.frozen_columns = sheet.active_column;
         }
         return Ok();
       }},
  };
  static const MemberTable<WindowObject> table(members);
  return Dispatch(table, *this, m, kind, args);
}

}  // namespace wb
