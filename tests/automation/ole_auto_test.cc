// OleAuto over a stub server: the order in which a member use tries the call kinds,
// the arguments the server receives, the error object of every failure, substitution,
// the retry on the default value, and handle lifetimes.
#include "automation/ole_auto.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/server.h"
#include "automation/status_names.h"
#include "error_trap.h"
#include "runtime/error.h"

namespace automation {
namespace {

using testing::ErrorTrap;

// Gives the text after the colon in StubServer's log entries, e.g. "Add:method"; "?" is reached
// only for a value outside the three enumerators.
const char* KindName(automation::CallKind k) {
  switch (k) {
    case automation::CallKind::kMethod:
      return "method";
    case automation::CallKind::kGet:
      return "get";
    case automation::CallKind::kPut:
      return "put";
  }
  return "?";
}

// A server whose members answer by (lower-case name, kind); others give kMemberNotFound
// for a known name and kUnknownName for an unknown one. Every call is logged.
class StubServer : public automation::Dispatchable {
 public:
  // Orders by member and then by kind, which std::map needs to look up a (name, kind) pair.
  struct Key {
    std::string member;
    automation::CallKind kind;
    bool operator<(const Key& o) const {
      return member != o.member ? member < o.member : kind < o.kind;
    }
  };
  // Invoke lowers the caller's name before the lookup while Answer stores the name as given, so
  // answers must be registered in lower case.
  std::map<Key, automation::CallResult> answers;
  // The member as the caller spelled it plus the kind, e.g. "SaveAs:method", one entry per call,
  // failed calls included.
  std::vector<std::string> log;
  // A copy of each call's arguments, in the same order as log.
  std::vector<std::vector<xb::Value>> args_seen;
  // Returned by DefaultValue; tests place an object here to have the retry on the default value
  // reach it.
  xb::Value default_value;
  bool* freed = nullptr;  // set when the server is destroyed
  ~StubServer() override {
    if (freed) *freed = true;
  }

  // A second answer for the same pair replaces the first.
  void Answer(const std::string& member, automation::CallKind kind, automation::CallResult r) {
    answers[{member, kind}] = std::move(r);
  }
  automation::CallResult Invoke(std::string_view member, automation::CallKind kind,
                                const automation::Args& args) override {
    std::string lower(member);
    // The cast to unsigned char keeps bytes above 0x7F out of the negative range that std::tolower
    // does not accept.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    log.push_back(std::string(member) + ":" + KindName(kind));
    args_seen.emplace_back(args.begin(), args.end());
    auto it = answers.find({lower, kind});
    if (it != answers.end()) return it->second;
    // Any answer for this name under another kind makes it known: with only "add" for put, a
    // method call on "Add" gives kMemberNotFound, while "Foo" gives kUnknownName.
    bool known = false;
    for (const auto& [key, r] : answers) known = known || key.member == lower;
    automation::CallResult r;
    r.status = known ? automation::kMemberNotFound : automation::kUnknownName;
    return r;
  }
  xb::Value DefaultValue() override { return default_value; }
  std::string ClassName() const override { return "STUB"; }
};

// A result with the value and the status of a default-constructed CallResult, which these tests
// treat as a successful answer.
automation::CallResult Ok(xb::Value v = {}) {
  automation::CallResult r;
  r.value = std::move(v);
  return r;
}

// SetServerFactory returns the factory it replaces. The destructor puts that factory back, so
// later tests, such as the one on unknown classes, get the default factory again.
struct FactoryScope {
  ServerFactory previous;
  explicit FactoryScope(ServerFactory f) : previous(SetServerFactory(std::move(f))) {}
  ~FactoryScope() { SetServerFactory(previous); }
};

TEST(OleAutoMemberUse, KindsAreTriedInOrderUntilOneIsSupported) {
  struct Case {
    const char* name;
    std::vector<automation::CallKind> supported;
    int arg_count;
    std::vector<std::string> expected_log;
    bool fails;
  };
  // The kinds are tried as method, then get, then put, and put only when the use has at least one
  // argument, so the last case stops after get and raises.
  const Case cases[] = {
      {"method answers", {automation::CallKind::kMethod}, 0, {"Add:method"}, false},
      {"get after method", {automation::CallKind::kGet}, 0, {"Add:method", "Add:get"}, false},
      {"put only with arguments",
       {automation::CallKind::kPut},
       1,
       {"Add:method", "Add:get", "Add:put"},
       false},
      {"no put without arguments",
       {automation::CallKind::kPut},
       0,
       {"Add:method", "Add:get"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTrap trap;
    auto stub = xb::MakeRef<StubServer>();
    for (automation::CallKind k : c.supported) stub->Answer("add", k, Ok(xb::Value::Number(7, 0)));
    OleAuto o(stub, "Excel.Application");
    // Only the presence of an argument matters here; its value is not checked.
    xb::Value v = c.arg_count ? o.Invoke("Add", 1) : o.Invoke("Add");
    EXPECT_EQ(stub->log, c.expected_log);
    EXPECT_EQ(trap.errors.size(), c.fails ? 1u : 0u);
    if (!c.fails) {
      EXPECT_EQ(v.number(), 7);
    }
  }
}

// The method call fails with an exception status, and the get, which would succeed, is never
// tried.
TEST(OleAutoMemberUse, AFailureInsideAMemberIsNotRepeatedAsAnotherKind) {
  ErrorTrap trap;
  auto stub = xb::MakeRef<StubServer>();
  const automation::CallResult failed =
      automation::ExceptionResult({"", "Cannot access the file.", 0x800A03EC});
  stub->Answer("saveas", automation::CallKind::kMethod, failed);
  stub->Answer("saveas", automation::CallKind::kGet, Ok());
  OleAuto book(stub, "Excel.Application:Add");
  book.Invoke("SaveAs", "C:\\x\\Matrix.xls");
  EXPECT_EQ(stub->log, (std::vector<std::string>{"SaveAs:method"}));
  ASSERT_EQ(trap.errors.size(), 1u);
  const xb::Error& e = trap.errors[0];
  EXPECT_EQ(e.gen_code, 1001);
  // For example, 0x800A03EC keeps 0x03EC, which is 1004.
  EXPECT_EQ(e.sub_code.number(), 0x03EC);  // the server's own code, low 16 bits
  EXPECT_EQ(e.sub_system.text(), "Excel.Application:Add");
  EXPECT_EQ(e.description.text(), "Cannot access the file.");
  // The member name in upper case.
  EXPECT_EQ(e.operation, "SAVEAS");
  ASSERT_EQ(e.args.array().size(), 1u);
  EXPECT_EQ(e.args.array()[0].text(), "C:\\x\\Matrix.xls");
  EXPECT_FALSE(e.can_retry);
  EXPECT_FALSE(e.can_default);
  // Of the three choices, only substitution is offered.
  EXPECT_TRUE(e.can_substitute);
}

TEST(OleAutoMemberUse, ArgumentsReachTheServerNormalised) {
  struct Case {
    const char* name;
    xb::Value in;
    xb::Value::Type type;
    int decimals;
  };
  // Whole numbers arrive with 0 decimals whatever their own count, e.g. Number(3, 2) arrives as 3
  // with 0 decimals. A fraction keeps its decimal, and 4294967296 (2 to the 32nd power) lies
  // outside 32 bits and arrives with 1 decimal.
  const Case cases[] = {
      {"text", xb::Value::Text("Excel-Test"), xb::Value::Type::kText, 0},
      {"whole number with decimals", xb::Value::Number(3, 2), xb::Value::Type::kNumber, 0},
      {"negative whole number", xb::Value::Number(-4105, 0), xb::Value::Type::kNumber, 0},
      {"fraction", xb::Value::Number(2.5, 1), xb::Value::Type::kNumber, 1},
      {"beyond 32 bits", xb::Value::Number(4294967296.0, 0), xb::Value::Type::kNumber, 1},
      {"logical", xb::Value::Logical(true), xb::Value::Type::kLogical, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTrap trap;
    auto stub = xb::MakeRef<StubServer>();
    stub->Answer("value", automation::CallKind::kPut, Ok());
    OleAuto o(stub, "x");
    o.Set("Value", c.in);
    ASSERT_EQ(stub->args_seen.size(), 1u);
    ASSERT_EQ(stub->args_seen[0].size(), 1u);
    const xb::Value& got = stub->args_seen[0][0];
    EXPECT_EQ(got.type(), c.type);
    EXPECT_EQ(got.decimals(), c.decimals);
    // Only numbers have their value compared; for text and logical values the type is enough.
    if (c.in.IsNumber()) {
      EXPECT_EQ(got.number(), c.in.number());
    }
    EXPECT_TRUE(trap.errors.empty());
  }
}

TEST(OleAutoFailures, EveryFailureFillsTheErrorAsDescribed) {
  struct Case {
    const char* name;
    bool write;
    uint32_t status;
    std::string description;
    uint32_t scode;
    double sub_code;
    std::string expected_description;
    std::string operation;
  };
  // The sub code is a fixed number per status (6, 5, 9), the server's own code for an exception
  // that carries one, and otherwise the low 16 bits of the status, so 0x80991234 gives 0x1234. The
  // description is the server's text, else the status's symbolic name, else "Unknown error". A
  // write puts "_" before the operation.
  const Case cases[] = {
      {"unknown name", false, automation::kUnknownName, "", 0, 6, "DISP_E_UNKNOWNNAME", "FOOBAR"},
      {"unknown name written", true, automation::kUnknownName, "", 0, 6, "DISP_E_UNKNOWNNAME",
       "_FOOBAR"},
      {"type mismatch", false, automation::kTypeMismatch, "", 0, 5, "DISP_E_TYPEMISMATCH",
       "FOOBAR"},
      {"exception text", false, automation::kException, "Too many rows", 0, 9, "Too many rows",
       "FOOBAR"},
      {"exception without text", false, automation::kException, "", 0, 9, "DISP_E_EXCEPTION",
       "FOOBAR"},
      {"exception with own code", true, automation::kException, "Bad", 0x800A03EC, 1004, "Bad",
       "_FOOBAR"},
      {"status without a name", false, 0x80991234, "", 0, 0x1234, "Unknown error", "FOOBAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTrap trap;
    // The trap answers every error with this value, which then becomes Invoke's result.
    trap.substitute = xb::Value::Text("instead");
    auto stub = xb::MakeRef<StubServer>();
    automation::CallResult r;
    r.status = c.status;
    r.SetInfo({"", c.description, c.scode});
    // Every kind answers with the same failure, so whichever kind is tried first fails with this
    // status.
    for (auto k :
         {automation::CallKind::kMethod, automation::CallKind::kGet, automation::CallKind::kPut}) {
      stub->Answer("foobar", k, r);
    }
    OleAuto o(stub, "Excel.Application:ActiveSheet");
    xb::Value result;
    if (c.write) {
      // Set has no result, so the substitute is checked only on reads.
      o.Set("FooBar", 1);
    } else {
      result = o.Invoke("FooBar", 1);
      EXPECT_EQ(result.text(), "instead");  // the substitute is the result
    }
    ASSERT_EQ(trap.errors.size(), 1u);
    const xb::Error& e = trap.errors[0];
    EXPECT_EQ(e.gen_code, 1001);
    EXPECT_EQ(e.sub_code.number(), c.sub_code);
    EXPECT_EQ(e.sub_system.text(), "Excel.Application:ActiveSheet");
    EXPECT_EQ(e.description.text(), c.expected_description);
    EXPECT_EQ(e.operation, c.operation);
    EXPECT_TRUE(e.can_substitute);
    EXPECT_FALSE(e.can_retry || e.can_default);
  }
}

TEST(OleAutoFailures, DefaultValueObjectIsTriedOnceBeforeRaising) {
  ErrorTrap trap;
  auto inner = xb::MakeRef<StubServer>();
  inner->Answer("count", automation::CallKind::kGet, Ok(xb::Value::Number(3, 0)));
  auto outer = xb::MakeRef<StubServer>();
  outer->default_value = xb::Value::FromObject(inner);
  OleAuto o(outer, "Excel.Application:Sheets");
  // The outer stub has no answers, so Count fails there and is retried on the inner object, where
  // the method fails with kMemberNotFound and the get returns 3.
  EXPECT_EQ(o.Invoke("Count").number(), 3);
  EXPECT_TRUE(trap.errors.empty());
  EXPECT_EQ(inner->log, (std::vector<std::string>{"Count:method", "Count:get"}));

  // Neither answers: one error, about the outer object.
  o.Invoke("Nothing");
  // A failure on the default value object raises only one error, and it names the outer object and
  // its member.
  ASSERT_EQ(trap.errors.size(), 1u);
  EXPECT_EQ(trap.errors[0].sub_system.text(), "Excel.Application:Sheets");
  EXPECT_EQ(trap.errors[0].operation, "NOTHING");
  EXPECT_EQ(inner->log.back(), "Nothing:method");

  // A default value that is no object is not tried.
  auto plain = xb::MakeRef<StubServer>();
  plain->default_value = xb::Value::Number(1, 0);
  OleAuto p(plain, "p");
  // A number as default value gives no retry, so the use raises at once and the count of errors
  // reaches two.
  p.Invoke("Nothing");
  EXPECT_EQ(trap.errors.size(), 2u);
}

TEST(OleAutoObjects, ChildNamesAndHandleLifetimes) {
  ErrorTrap trap;
  auto root = xb::MakeRef<StubServer>();
  auto books = xb::MakeRef<StubServer>();
  root->Answer("workbooks", automation::CallKind::kGet, Ok(xb::Value::FromObject(books)));
  bool books_freed = false;
  books->freed = &books_freed;
  {
    OleAuto app(root, "Excel.Application");
    OleAuto child = app.Obj("Workbooks");
    // A child's name is the parent's name, a colon and the member.
    EXPECT_EQ(child.name(), "Excel.Application:Workbooks");
    EXPECT_TRUE(child.valid());
    // Clearing the answers drops the CallResult that held books, and books.reset() drops the
    // test's own reference.
    root->answers.clear();  // the server lets go of its own reference
    books.reset();
    EXPECT_FALSE(books_freed);  // the handle keeps it
  }
  // Leaving the block destroys app and child, the last holder of books.
  EXPECT_TRUE(books_freed);  // released when dropped

  // A result that is not an object gives an empty handle whose use raises.
  auto stub = xb::MakeRef<StubServer>();
  stub->Answer("name", automation::CallKind::kGet, Ok(xb::Value::Text("Sheet1")));
  OleAuto s(stub, "S");
  // The handle is invalid but keeps the name "S:Name", which the error raised by its use reports.
  OleAuto none = s.Obj("Name");
  EXPECT_FALSE(none.valid());
  none.Set("Bold", true);
  ASSERT_EQ(trap.errors.size(), 1u);
  EXPECT_EQ(trap.errors[0].sub_system.text(), "S:Name");
  EXPECT_EQ(trap.errors[0].operation, "_BOLD");
}

TEST(OleAutoCreation, FailedCreationRaisesWithTheSymbolicName) {
  struct Case {
    const char* name;
    uint32_t status;
    std::string description;
  };
  const Case cases[] = {
      {"class string", kClassString, "CO_E_CLASSSTRING"},
      {"not registered", kClassNotReg, "REGDB_E_CLASSNOTREG"},
      {"no name", 0x80001234, "Unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTrap trap;
    // The factory ignores the class name and fails with the case's status; the scope restores the
    // previous factory at the end of each iteration.
    FactoryScope factory([&](const std::string&) { return Created{nullptr, c.status}; });
    OleAuto o = OleAuto::New("Excel.Application");
    EXPECT_FALSE(o.valid());
    ASSERT_EQ(trap.errors.size(), 1u);
    const xb::Error& e = trap.errors[0];
    EXPECT_EQ(e.gen_code, 1001);
    // Creation failures always report sub code -1 and the sub-system "TOleAuto", whatever the
    // status.
    EXPECT_EQ(e.sub_code.number(), -1);
    EXPECT_EQ(e.sub_system.text(), "TOleAuto");
    EXPECT_EQ(e.description.text(), c.description);
    EXPECT_TRUE(e.can_substitute);
    EXPECT_FALSE(e.can_retry || e.can_default);
  }
}

TEST(OleAutoCreation, AnObjectSubstituteServesAsTheApplication) {
  ErrorTrap trap;
  auto stub = xb::MakeRef<StubServer>();
  stub->Answer("visible", automation::CallKind::kPut, Ok());
  // An object as the substitute becomes the server of the handle that New returns.
  trap.substitute = xb::Value::FromObject(stub);
  FactoryScope factory([](const std::string&) { return Created{nullptr, kClassString}; });
  OleAuto o = OleAuto::New("Excel.Application");
  ASSERT_TRUE(o.valid());
  o.Set("Visible", true);
  EXPECT_EQ(trap.errors.size(), 1u);
  // The log holds only the put, so Set goes to the put without trying method or get first.
  EXPECT_EQ(stub->log, (std::vector<std::string>{"Visible:put"}));
}

TEST(OleAutoCreation, UnknownClassesAreRefusedByTheDefaultFactory) {
  ErrorTrap trap;
  OleAuto o = OleAuto::New("No.Such.Class");
  EXPECT_FALSE(o.valid());
  ASSERT_EQ(trap.errors.size(), 1u);
  EXPECT_EQ(trap.errors[0].description.text(), "CO_E_CLASSSTRING");
  // The default factory has no backend for the class, which it reports as an empty string.
  EXPECT_EQ(BackendFor("No.Such.Class"), "");
}

// Every way of using a member hands the server the arguments of that use alone,
// normalised, also when the server uses other objects while it answers (the argument
// lists of nested uses are separate, and none keeps values of an earlier use).
TEST(OleAutoMemberUse, EachUseGetsItsOwnArgumentsAlsoWhenUsesNest) {
  ErrorTrap trap;
  auto inner = xb::MakeRef<StubServer>();
  auto cell = xb::MakeRef<StubServer>();
  inner->Answer("cells", automation::CallKind::kMethod, Ok(xb::Value::FromObject(cell)));
  cell->Answer("value", automation::CallKind::kPut, Ok());

  // A server that, while it answers, makes uses of its own through OleAuto and then
  // records the arguments it was given.
  class NestingServer : public automation::Dispatchable {
   public:
    explicit NestingServer(xb::Ref<StubServer> s) : inner_(std::move(s)) {}
    std::vector<std::vector<xb::Value>> seen;
    automation::CallResult Invoke(std::string_view, automation::CallKind kind,
                                  const automation::Args& args) override {
      const std::vector<xb::Value> before(args.begin(), args.end());
      OleAuto other(inner_, "inner");
      // Reaches inner through its "cells" method, which returns cell, then writes 5 with 3
      // decimals there; the cell must receive it with 0 decimals.
      other.Obj("Cells", 7, 8, 9).Set("Value", xb::Value::Number(5, 3));
      other.Invoke("Cells", xb::Value::Text("nested"));
      EXPECT_EQ(args.size(), before.size());
      for (size_t i = 0; i < args.size() && i < before.size(); ++i)
        EXPECT_EQ(xb::ValueAsText(args[i]), xb::ValueAsText(before[i]));
      seen.emplace_back(args.begin(), args.end());
      automation::CallResult r;
      if (kind != automation::CallKind::kPut) r.value = xb::Value::FromObject(inner_);
      return r;
    }
    std::string ClassName() const override { return "NESTING"; }

   private:
    xb::Ref<StubServer> inner_;
  };
  auto outer = xb::MakeRef<NestingServer>(inner);
  OleAuto o(outer, "outer");

  struct Case {
    const char* name;
    std::function<void()> use;
    std::vector<std::string> expected;  // the arguments as text, numbers with decimals
  };
  // Each entry is the value's text, a slash and its decimals: Number(2, 2) arrives as "2/0", 2.5
  // as "2.5/1" and a true logical as ".T./0".
  const Case cases[] = {
      {"Obj with three arguments",
       [&] { o.Obj("A", 1, xb::Value::Number(2, 2), "x"); },
       {"1/0", "2/0", "x/0"}},
      {"Invoke with one argument", [&] { o.Invoke("B", 2.5); }, {"2.5/1"}},
      {"Invoke without arguments", [&] { o.Invoke("C"); }, {}},
      {"Set", [&] { o.Set("D", xb::Value::Number(4294967296.0, 0)); }, {"4294967296.0/1"}},
      {"InvokeArgs",
       [&] {
         o.InvokeArgs("E", {xb::Value::Number(6, 4), xb::Value::Logical(true)});
       },
       {"6/0", ".T./0"}},
      {"ObjArgs", [&] { o.ObjArgs("F", {xb::Value::Text("y")}); }, {"y/0"}},
      {"SetValue", [&] { o.SetValue("G", xb::Value::Number(-3, 1)); }, {"-3/0"}},
      // Past the values a list keeps in place: those already added move to the heap,
      // and the later ones are normalised there.
      {"Obj with six arguments",
       [&] {
         o.Obj("H", 1, 2.5, "a text too long to be kept inside its string", true,
               xb::Value::Number(7, 3), std::string("z"));
       },
       {"1/0", "2.5/1", "a text too long to be kept inside its string/0", ".T./0", "7/0", "z/0"}},
      {"InvokeArgs with five arguments",
       [&] {
         o.InvokeArgs("I", {xb::Value::Text("a"), xb::Value::Text("b"), xb::Value::Text("c"),
                            xb::Value::Text("d"), xb::Value::Number(3, 2)});
       },
       {"a/0", "b/0", "c/0", "d/0", "3/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each case so that the counts below cover this case alone.
    outer->seen.clear();
    inner->args_seen.clear();
    cell->args_seen.clear();
    c.use();
    // Since the NestingServer answers every kind, each use needs exactly one call: method for Obj
    // and Invoke, put for Set and SetValue.
    ASSERT_EQ(outer->seen.size(), 1u);
    std::vector<std::string> got;
    for (const xb::Value& a : outer->seen[0])
      got.push_back(xb::ValueAsText(a) + "/" + std::to_string(a.decimals()));
    EXPECT_EQ(got, c.expected);
    // The nested uses got theirs: Cells(7, 8, 9) and Cells("nested"), Value 5 as a
    // whole number.
    ASSERT_EQ(inner->args_seen.size(), 2u);
    EXPECT_EQ(inner->args_seen[0].size(), 3u);
    ASSERT_EQ(inner->args_seen[1].size(), 1u);
    EXPECT_EQ(inner->args_seen[1][0].text(), "nested");
    ASSERT_EQ(cell->args_seen.size(), 1u);
    ASSERT_EQ(cell->args_seen[0].size(), 1u);
    EXPECT_EQ(cell->args_seen[0][0].decimals(), 0);
  }
  EXPECT_TRUE(trap.errors.empty());
}

// An object result that does not answer member calls gives an empty handle, like any
// other result that is not an object.
TEST(OleAutoObjects, AnObjectThatIsNoServerGivesAnEmptyHandle) {
  // An object that is not a Dispatchable, so it cannot answer member calls.
  struct Plain : xb::Object {
    std::string ClassName() const override { return "PLAIN"; }
  };
  ErrorTrap trap;
  auto stub = xb::MakeRef<StubServer>();
  stub->Answer("plain", automation::CallKind::kGet,
               Ok(xb::Value::FromObject(xb::MakeRef<Plain>())));
  auto other = xb::MakeRef<StubServer>();
  stub->Answer("server", automation::CallKind::kGet, Ok(xb::Value::FromObject(other)));
  OleAuto o(stub, "S");
  // Unlike a use of a member, Obj returning an empty handle raises no error, as the empty trap at
  // the end confirms.
  EXPECT_FALSE(o.Obj("Plain").valid());
  const OleAuto server = o.Obj("Server");
  ASSERT_TRUE(server.valid());
  // The child handle's server is the very object the member returned.
  EXPECT_EQ(server.server().get(), other.get());
  EXPECT_TRUE(trap.errors.empty());
}

}  // namespace
}  // namespace automation
