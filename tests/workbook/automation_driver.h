// Drives the engine's objects the way the automation layer does: member calls by name,
// property reads and writes, with the result checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"
#include "workbook/application.h"

namespace wbtest {

inline automation::Dispatchable* AsDispatch(const xb::Value& v) {
  return v.IsObject() ? dynamic_cast<automation::Dispatchable*>(v.object().get()) : nullptr;
}

inline xb::Value N(double n) {
  return xb::Value::Number(n);
}
inline xb::Value T(std::string s) {
  return xb::Value::Text(std::move(s));
}
inline xb::Value L(bool b) {
  return xb::Value::Logical(b);
}

inline automation::CallResult Try(const xb::Value& object, std::string_view member,
                                  automation::CallKind kind, std::vector<xb::Value> args = {}) {
  automation::Dispatchable* d = AsDispatch(object);
  if (d == nullptr) {
    automation::CallResult r = automation::StatusResult(automation::kTypeMismatch);
    r.SetInfo({"", "not an object", 0});
    return r;
  }
  return d->Invoke(member, kind, args);
}

// A method call or property read that must succeed.
inline xb::Value Get(const xb::Value& object, std::string_view member,
                     std::vector<xb::Value> args = {}) {
  automation::CallResult r = Try(object, member, automation::CallKind::kMethod, std::move(args));
  EXPECT_TRUE(r.ok()) << member << ": status " << std::hex << r.status << " " << r.description();
  return r.value;
}

inline void Put(const xb::Value& object, std::string_view member, xb::Value value) {
  automation::CallResult r = Try(object, member, automation::CallKind::kPut, {std::move(value)});
  EXPECT_TRUE(r.ok()) << member << ": status " << std::hex << r.status << " " << r.description();
}

inline xb::Value App(int sheets = 3, int code_page = 1252) {
  wb::Options o;
  o.sheets_in_new_workbook = sheets;
  o.code_page = code_page;
  return xb::Value::FromObject(wb::NewApplication(o));
}

inline xb::Value Cell(const xb::Value& sheet, int row, int column) {
  return Get(sheet, "Cells", {N(row), N(column)});
}

// A new workbook reduced to one sheet, as the export's preparation does it.
struct Book {
  xb::Value app, book, sheet, window;
  explicit Book(int sheets = 1, int code_page = 1252) {
    app = App(sheets, code_page);
    book = Get(Get(app, "Workbooks"), "Add");
    sheet = Get(app, "ActiveSheet");
    window = Get(app, "ActiveWindow");
  }
};

}  // namespace wbtest
