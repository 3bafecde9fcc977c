// The COM backend against a hand-written in-process IDispatch object: the call kinds a
// member use tries and in which order, the VARIANTs the object receives, the values
// that come back, the error object of every failure, the retry on the default value,
// creation from a ProgID, and that every reference taken is given back.
#include <windows.h>
// after windows.h, which it needs
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/com_object.h"
#include "automation/ole_auto.h"
#include "automation/server.h"
#include "error_trap.h"
#include "recording_dispatch.h"
#include "runtime/error.h"

namespace automation {
namespace {

using testing::ErrorTrap;
using testing::ReceivedArg;
using testing::ReceivedCall;
using testing::RecordingDispatch;
using testing::Reply;

// DISPIDs the recording objects hand out for member names. The tests only need them to be
// distinct, and to differ from DISPID_VALUE, which the default-value retry uses.
constexpr DISPID kAdd = 1;
constexpr DISPID kValue = 2;
constexpr DISPID kCells = 3;
constexpr DISPID kWorkbooks = 4;
constexpr DISPID kCount = 5;

// Short names for the three dispatch kinds, in the order the backend tries them for a member use.
constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

// A default Reply, used as a call that succeeds without setting a result.
Reply Returns() {
  return Reply{};
}
// A successful reply of type vt. Only the field that vt selects matters, for example i4 for VT_I4,
// r8 for VT_R8 and VT_DATE, boolean for VT_BOOL and text for VT_BSTR.
Reply Returns(VARTYPE vt, LONG i4, double r8 = 0, bool b = false, std::wstring text = {}) {
  Reply r;
  r.vt = vt;
  r.i4 = i4;
  r.r8 = r8;
  r.boolean = b;
  r.text = std::move(text);
  return r;
}
Reply ReturnsText(std::wstring text) {
  return Returns(VT_BSTR, 0, 0, false, std::move(text));
}
// A reply whose result is another recording object, so tests can follow object results and their
// reference counts.
Reply ReturnsObject(IDispatch* object) {
  Reply r;
  r.vt = VT_DISPATCH;
  r.object = object;
  return r;
}
// A reply that fails with the plain status hr and fills in no exception information.
Reply Fails(HRESULT hr) {
  Reply r;
  r.hr = hr;
  return r;
}
// A reply that fails with DISP_E_EXCEPTION and fills in the exception information. When
// description is empty and both scode and wcode are zero, the backend falls back to the status
// name.
Reply Throws(std::wstring description, SCODE scode, WORD wcode = 0) {
  Reply r = Fails(DISP_E_EXCEPTION);
  r.source = L"Recorder";
  r.description = std::move(description);
  r.scode = scode;
  r.wcode = wcode;
  return r;
}

// The backend's handle on d; ComObject takes over the reference added here.
xb::Ref<ComObject> Wrap(RecordingDispatch& d) {
  // The count goes up here because the ComObject becomes the owner of this reference. Without it,
  // the handle would release one reference too many when it goes, and ExpectAllReleased would see
  // lowest_refs drop below one.
  d.AddRef();
  return xb::MakeRef<ComObject>(&d);
}

// w in the ANSI code page, or nothing when the code page cannot hold all of it.
std::optional<std::string> Ansi(const std::wstring& w) {
  // A length is passed instead of -1, so no terminator is counted and n is exactly the number of
  // bytes of w.
  const int len = static_cast<int>(w.size());
  BOOL lost = FALSE;
  // WideCharToMultiByte rejects a non-null lpUsedDefaultChar for CP_UTF8. On a UTF-8 code page,
  // lost therefore stays FALSE, and callers instead catch multi-byte output by comparing sizes.
  BOOL* lost_arg = GetACP() == CP_UTF8 ? nullptr : &lost;
  // The first call only measures the output; the second call writes into a buffer of exactly that
  // size.
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), len, nullptr, 0, nullptr, lost_arg);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), len, out.data(), n, nullptr, lost_arg);
  // lost is set when some character had to be replaced by the default character, so the text would
  // not round-trip.
  if (lost) return std::nullopt;
  return out;
}

class ComBackend : public ::testing::Test {
 protected:
  // Each test runs in its own single-threaded apartment. TearDown balances this initialization
  // only when it succeeded, and an assertion failure here ends the test before any COM call is
  // made.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
  // Catches errors raised by tests that do not make their own trap. The loops create one ErrorTrap
  // per case, which takes over while it lives, so errors are counted per case.
  ErrorTrap trap_;
};

// Every reference the backend took on d has been given back, and it never gave back
// more than it took on the way.
void ExpectAllReleased(const RecordingDispatch& d, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(d.refs(), 1);
  // lowest_refs catches a Release the backend made too early, even when a later AddRef brought the
  // final count back to one.
  EXPECT_GE(d.lowest_refs(), 1);
}

using ComMemberUse = ComBackend;

TEST_F(ComMemberUse, KindsAreTriedInOrderUntilOneIsSupported) {
  struct Case {
    const char* name;
    WORD supported;
    bool with_argument;
    std::vector<WORD> expected_flags;
    bool fails;
  };
  // Each case answers only one kind. Kinds the object does not answer fail with
  // DISP_E_MEMBERNOTFOUND, so the backend moves on; the last case shows that a put is never tried
  // when no argument is given.
  const Case cases[] = {
      {"method answers", kMethod, false, {kMethod}, false},
      {"property read after method", kGet, false, {kMethod, kGet}, false},
      {"put after both, given an argument", kPut, true, {kMethod, kGet, kPut}, false},
      {"no put without an argument", kPut, false, {kMethod, kGet}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh trap, object and handle per case keep both the error list and the reference counts
    // separate between cases.
    ErrorTrap trap;
    RecordingDispatch app;
    app.AddMember(L"Add", kAdd);
    app.Answer(kAdd, c.supported, Returns(VT_I4, 7));
    {
      // The second argument is the handle's name, which shows up as the error's sub_system.
      OleAuto o(Wrap(app), "Excel.Application");
      xb::Value v = c.with_argument ? o.Invoke("Add", 1) : o.Invoke("Add");
      // A put hands back nothing; the other kinds give the member's result.
      if (c.fails || c.supported == kPut) {
        EXPECT_TRUE(v.IsNil());
      } else {
        EXPECT_EQ(v.number(), 7);
      }
    }
    // Calls on other DISPIDs are skipped, such as a default-value read the backend may try after
    // the member is not found, so only the tries on Add are compared.
    std::vector<WORD> flags;
    for (const ReceivedCall& call : app.calls()) {
      if (call.id != kAdd) continue;
      flags.push_back(call.flags);
      // Only a put names its value; the other kinds pass arguments by position.
      if (call.flags == kPut) {
        EXPECT_EQ(call.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
      } else {
        EXPECT_TRUE(call.named.empty());
        // Method and get calls must ask for a result, since the backend turns that result into the
        // returned value.
        EXPECT_TRUE(call.wants_result);
      }
      EXPECT_EQ(call.args.size(), c.with_argument ? 1u : 0u);
    }
    EXPECT_EQ(flags, c.expected_flags);
    ASSERT_EQ(trap.errors.size(), c.fails ? 1u : 0u);
    if (c.fails) {
      // The error of the last failed try is reported: after method and get both fail, the
      // description is DISP_E_MEMBERNOTFOUND, and 3 is the low word of that status.
      EXPECT_EQ(trap.errors[0].description.text(), "DISP_E_MEMBERNOTFOUND");
      EXPECT_EQ(trap.errors[0].sub_code.number(), 3);
    }
    ExpectAllReleased(app, c.name);
  }
}

TEST_F(ComMemberUse, OnlyMemberNotFoundMovesOnToTheNextKind) {
  struct Case {
    const char* name;
    Reply method_reply;
    std::string description;
  };
  // Every failure here is something other than DISP_E_MEMBERNOTFOUND. The get and put answers
  // exist so the test would see it if the backend wrongly moved on to them.
  const Case cases[] = {
      {"exception inside the method", Throws(L"Method failed", 0), "Method failed"},
      {"type mismatch", Fails(DISP_E_TYPEMISMATCH), "DISP_E_TYPEMISMATCH"},
      {"bad parameter count", Fails(DISP_E_BADPARAMCOUNT), "DISP_E_BADPARAMCOUNT"},
      {"plain failure", Fails(E_FAIL), "E_FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTrap trap;
    RecordingDispatch app;
    app.AddMember(L"Add", kAdd);
    app.Answer(kAdd, kMethod, c.method_reply);
    app.Answer(kAdd, kGet, Returns(VT_I4, 1));
    app.Answer(kAdd, kPut, Returns());
    {
      OleAuto o(Wrap(app), "Excel.Application");
      o.Invoke("Add", 5);
    }
    std::vector<WORD> flags;
    for (const ReceivedCall& call : app.calls()) {
      if (call.id == kAdd) flags.push_back(call.flags);
    }
    // One try only: any other failure ends the member use, so get and put are never reached.
    EXPECT_EQ(flags, std::vector<WORD>{kMethod});
    ASSERT_EQ(trap.errors.size(), 1u);
    EXPECT_EQ(trap.errors[0].description.text(), c.description);
    ExpectAllReleased(app, c.name);
  }
}

TEST_F(ComMemberUse, SetIsOnePutOfTheMemberAsSpelled) {
  RecordingDispatch app;
  app.AddMember(L"DisplayAlerts", kValue);
  // All three kinds are answered, so the single recorded call proves that Set goes straight to a
  // put.
  app.Answer(kValue, kPut, Returns());
  app.Answer(kValue, kMethod, Returns());
  app.Answer(kValue, kGet, Returns());
  {
    OleAuto o(Wrap(app), "Excel.Application");
    // The mixed-case spelling checks that the backend neither upper-cases nor lower-cases the name
    // before asking for its DISPID.
    o.Set("displayALERTS", false);
  }
  EXPECT_TRUE(trap_.errors.empty());
  // The name goes as the caller spelled it; the server decides about case.
  EXPECT_EQ(app.names_asked(), std::vector<std::wstring>{L"displayALERTS"});
  ASSERT_EQ(app.calls().size(), 1u);
  const ReceivedCall& call = app.calls()[0];
  EXPECT_EQ(call.id, kValue);
  EXPECT_EQ(call.flags, kPut);
  EXPECT_EQ(call.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
  ASSERT_EQ(call.args.size(), 1u);
  EXPECT_EQ(call.args[0].vt, VT_BOOL);
  // A false logical arrives as VARIANT_FALSE (0), not as a number.
  EXPECT_EQ(call.args[0].boolean, VARIANT_FALSE);
  ExpectAllReleased(app, "after the put");
}

TEST_F(ComMemberUse, AFailedSetTriesNoOtherKind) {
  RecordingDispatch app;
  app.AddMember(L"Visible", kValue);
  // Only method and get are answered, so the put fails with member not found.
  app.Answer(kValue, kMethod, Returns());
  app.Answer(kValue, kGet, Returns());
  {
    OleAuto o(Wrap(app), "Excel.Application");
    o.Set("Visible", true);
  }
  for (const ReceivedCall& call : app.calls()) {
    if (call.id == kValue) {
      // A failed put must not fall back to method or get; every call on the member is a put.
      EXPECT_EQ(call.flags, kPut);
    }
  }
  ASSERT_EQ(trap_.errors.size(), 1u);
  // A put is named in the error with a leading underscore and the member in upper case, so
  // "Visible" becomes "_VISIBLE".
  EXPECT_EQ(trap_.errors[0].operation, "_VISIBLE");
  EXPECT_EQ(trap_.errors[0].description.text(), "DISP_E_MEMBERNOTFOUND");
}

using ComArguments = ComBackend;

TEST_F(ComArguments, EachValueArrivesAsTheVariantCOMExpects) {
  struct Case {
    const char* name;
    xb::Value in;
    VARTYPE vt;
    LONG i4;
    double r8;
    VARIANT_BOOL boolean;
    std::wstring text;
  };
  // The 32-bit limits as doubles. A whole number inside them goes as VT_I4, and one step past
  // either limit (2147483648 or -2147483649) goes as VT_R8.
  const double int_max = std::numeric_limits<int32_t>::max();
  const double int_min = std::numeric_limits<int32_t>::min();
  // The decimals count does not choose the type: Number(3, 2) is whole and goes as VT_I4, while
  // 2.5 goes as VT_R8. An empty date and nil both arrive as VT_EMPTY.
  const Case cases[] = {
      {"text", xb::Value::Text("Excel-Test"), VT_BSTR, 0, 0, 0, L"Excel-Test"},
      {"empty text", xb::Value::Text(""), VT_BSTR, 0, 0, 0, L""},
      {"memo", xb::Value::Memo("line 1\r\nline 2"), VT_BSTR, 0, 0, 0, L"line 1\r\nline 2"},
      {"whole number", xb::Value::Number(42, 0), VT_I4, 42, 0, 0, L""},
      {"whole number with decimals", xb::Value::Number(3, 2), VT_I4, 3, 0, 0, L""},
      {"negative constant", xb::Value::Number(-4105, 0), VT_I4, -4105, 0, 0, L""},
      {"largest 32-bit", xb::Value::Number(int_max, 0), VT_I4, 2147483647, 0, 0, L""},
      {"smallest 32-bit", xb::Value::Number(int_min, 0), VT_I4, -2147483647 - 1, 0, 0, L""},
      {"just past 32 bits", xb::Value::Number(int_max + 1, 0), VT_R8, 0, 2147483648.0, 0, L""},
      {"just below 32 bits", xb::Value::Number(int_min - 1, 0), VT_R8, 0, -2147483649.0, 0, L""},
      {"big number", xb::Value::Number(4294967296.0, 0), VT_R8, 0, 4294967296.0, 0, L""},
      {"fraction", xb::Value::Number(2.5, 1), VT_R8, 0, 2.5, 0, L""},
      {"negative fraction", xb::Value::Number(-0.125, 3), VT_R8, 0, -0.125, 0, L""},
      {"true", xb::Value::Logical(true), VT_BOOL, 0, 0, VARIANT_TRUE, L""},
      {"false", xb::Value::Logical(false), VT_BOOL, 0, 0, VARIANT_FALSE, L""},
      {"date", xb::Value::FromDate(xb::Date::FromYmd(2000, 1, 1)), VT_DATE, 0, 36526, 0, L""},
      {"empty date", xb::Value::FromDate(xb::Date{}), VT_EMPTY, 0, 0, 0, L""},
      {"nil", xb::Value(), VT_EMPTY, 0, 0, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDispatch range;
    range.AddMember(L"Value", kValue);
    // Only a put is answered, and each case expects exactly one call, so a Set never tries another
    // kind.
    range.Answer(kValue, kPut, Returns());
    {
      OleAuto o(Wrap(range), "Excel.Application:Range");
      o.Set("Value", c.in);
    }
    ASSERT_EQ(range.calls().size(), 1u);
    ASSERT_EQ(range.calls()[0].args.size(), 1u);
    const ReceivedArg& got = range.calls()[0].args[0];
    EXPECT_EQ(got.vt, c.vt);
    EXPECT_EQ(got.i4, c.i4);
    // The date case expects r8 of 36526, which is 2000-01-01 counted in days from 1899-12-30.
    EXPECT_EQ(got.r8, c.r8);
    EXPECT_EQ(got.boolean, c.boolean);
    EXPECT_EQ(got.text, c.text);
  }
  EXPECT_TRUE(trap_.errors.empty());
}

TEST_F(ComArguments, TextIsConvertedFromTheAnsiCodePage) {
  const std::wstring wide = L"\u00C4rger f\u00FCr Caf\u00E9";
  const std::optional<std::string> ansi = Ansi(wide);
  // The test is skipped instead of failing when the sample characters do not exist in the current
  // code page.
  if (!ansi) GTEST_SKIP() << "code page " << GetACP() << " cannot hold the sample text";
  // A size mismatch means a multi-byte ANSI code page such as UTF-8, where one-byte-per-character
  // conversion cannot be checked this way.
  ASSERT_EQ(ansi->size(), wide.size()) << "a single-byte code page is expected";
  RecordingDispatch range;
  range.AddMember(L"Value", kValue);
  range.Answer(kValue, kPut, Returns());
  {
    OleAuto o(Wrap(range), "Excel.Application:Range");
    // The narrow bytes are handed over as text, and the object must receive the original wide
    // string, which proves the conversion uses the ANSI code page.
    o.Set("Value", *ansi);
  }
  ASSERT_EQ(range.calls().size(), 1u);
  ASSERT_EQ(range.calls()[0].args.size(), 1u);
  EXPECT_EQ(range.calls()[0].args[0].vt, VT_BSTR);
  EXPECT_EQ(range.calls()[0].args[0].text, wide);
}

TEST_F(ComArguments, ArgumentsGoLastFirst) {
  RecordingDispatch sheet;
  sheet.AddMember(L"Cells", kCells);
  sheet.Answer(kCells, kMethod, Returns());
  {
    OleAuto o(Wrap(sheet), "Excel.Application:ActiveSheet");
    // IDispatch receives its arguments in reverse order, so Cells(4, 1) is recorded as args[0] =
    // 1, args[1] = 4.
    o.Invoke("Cells", 4, 1);
    // Mixed types are used to check that reversing keeps each argument's own type: the string ends
    // up last and the logical first.
    o.Invoke("Cells", "A1", 2.5, true);
  }
  ASSERT_EQ(sheet.calls().size(), 2u);
  const std::vector<ReceivedArg>& two = sheet.calls()[0].args;
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].vt, VT_I4);
  EXPECT_EQ(two[0].i4, 1);  // the column, given last
  EXPECT_EQ(two[1].i4, 4);  // the row
  const std::vector<ReceivedArg>& three = sheet.calls()[1].args;
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].vt, VT_BOOL);
  EXPECT_EQ(three[0].boolean, VARIANT_TRUE);
  EXPECT_EQ(three[1].vt, VT_R8);
  EXPECT_EQ(three[1].r8, 2.5);
  EXPECT_EQ(three[2].vt, VT_BSTR);
  EXPECT_EQ(three[2].text, L"A1");
  EXPECT_TRUE(trap_.errors.empty());
}

TEST_F(ComArguments, AnObjectOfTheBackendGoesAsItsOwnPointer) {
  RecordingDispatch app;
  RecordingDispatch sheet;
  app.AddMember(L"ActiveSheet", kValue);
  app.AddMember(L"Add", kAdd);
  app.Answer(kValue, kGet, ReturnsObject(&sheet));
  app.Answer(kAdd, kMethod, Returns());
  // other is wrapped as an unrelated handle, and sheet only reaches the test as a result, so both
  // ways an object can enter an argument list are covered.
  RecordingDispatch other;
  {
    OleAuto o(Wrap(app), "Excel.Application");
    OleAuto given(Wrap(other), "Other");
    // A handle passed as an argument goes as VT_DISPATCH carrying the wrapped IDispatch pointer
    // itself, not a copy of the object.
    o.Invoke("Add", given);
    OleAuto active = o.Obj("ActiveSheet");  // an object that came back as a result
    // With the reversed order, active is the second recorded argument, after 2.
    o.Invoke("Add", active, 2);
  }
  std::vector<const ReceivedCall*> adds;
  for (const ReceivedCall& call : app.calls()) {
    if (call.id == kAdd) adds.push_back(&call);
  }
  ASSERT_EQ(adds.size(), 2u);
  ASSERT_EQ(adds[0]->args.size(), 1u);
  EXPECT_EQ(adds[0]->args[0].vt, VT_DISPATCH);
  EXPECT_EQ(adds[0]->args[0].object, static_cast<IDispatch*>(&other));
  ASSERT_EQ(adds[1]->args.size(), 2u);
  EXPECT_EQ(adds[1]->args[1].vt, VT_DISPATCH);
  EXPECT_EQ(adds[1]->args[1].object, static_cast<IDispatch*>(&sheet));
  EXPECT_TRUE(trap_.errors.empty());
  ExpectAllReleased(app, "application");
  ExpectAllReleased(sheet, "sheet passed back");
  ExpectAllReleased(other, "object passed");
}

using ComResults = ComBackend;

TEST_F(ComResults, VariantsComeBackAsValues) {
  struct Case {
    const char* name;
    Reply reply;
    xb::Value::Type type;
    std::string text;
    double number;
    int decimals;
    bool logical;
  };
  // Decimals follow the result: integer types give 0, and the VT_R8 value 12.75 comes back with 2
  // decimals. VT_I2 widens to a number just like VT_I4.
  const Case cases[] = {
      {"text", ReturnsText(L"Sheet1"), xb::Value::Type::kText, "Sheet1", 0, 0, false},
      {"empty text", ReturnsText(L""), xb::Value::Type::kText, "", 0, 0, false},
      {"32-bit integer", Returns(VT_I4, -4105), xb::Value::Type::kNumber, "", -4105, 0, false},
      {"16-bit integer", Returns(VT_I2, 3), xb::Value::Type::kNumber, "", 3, 0, false},
      {"double", Returns(VT_R8, 0, 12.75), xb::Value::Type::kNumber, "", 12.75, 2, false},
      {"true", Returns(VT_BOOL, 0, 0, true), xb::Value::Type::kLogical, "", 0, 0, true},
      {"false", Returns(VT_BOOL, 0, 0, false), xb::Value::Type::kLogical, "", 0, 0, false},
      {"nothing", Returns(), xb::Value::Type::kNil, "", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDispatch sheet;
    sheet.AddMember(L"Name", kValue);
    sheet.Answer(kValue, kGet, c.reply);
    // v is declared outside the block so the check below runs after the handle is gone, which
    // shows the result does not depend on the handle staying alive.
    xb::Value v;
    {
      OleAuto o(Wrap(sheet), "Excel.Application:ActiveSheet");
      v = o.Invoke("Name");
    }
    ASSERT_EQ(v.type(), c.type);
    if (c.type == xb::Value::Type::kText) {
      EXPECT_EQ(v.text(), c.text);
    }
    if (c.type == xb::Value::Type::kNumber) {
      EXPECT_EQ(v.number(), c.number);
      EXPECT_EQ(v.decimals(), c.decimals);
    }
    if (c.type == xb::Value::Type::kLogical) {
      EXPECT_EQ(v.logical(), c.logical);
    }
  }
  EXPECT_TRUE(trap_.errors.empty());
}

TEST_F(ComResults, DatesComeBackAsTheirDay) {
  struct Case {
    const char* name;
    double days;
    int year, month, day;
  };
  // The whole part counts days from 1899-12-30 either way; the fraction is the time of
  // day, also before that day (-1.25 is 1899-12-29 06:00).
  const Case cases[] = {
      {"origin", 0, 1899, 12, 30},
      {"noon", 36526.5, 2000, 1, 1},
      {"late evening", 45000.99, 2023, 3, 15},
      {"before the origin, with a time", -1.25, 1899, 12, 29},
      {"before the origin, whole day", -2, 1899, 12, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDispatch cell;
    cell.AddMember(L"Value", kValue);
    // The day count travels in r8, as the VT_DATE variant keeps it.
    cell.Answer(kValue, kGet, Returns(VT_DATE, 0, c.days));
    OleAuto o(Wrap(cell), "Excel.Application:Cells");
    const xb::Value v = o.Invoke("Value");
    ASSERT_EQ(v.type(), xb::Value::Type::kDate);
    // Only the day is compared: 36526.5 must give 2000-01-01 without being rounded up, and
    // 45000.99 must stay on its day.
    EXPECT_EQ(v.date(), xb::Date::FromYmd(c.year, c.month, c.day));
  }
  EXPECT_TRUE(trap_.errors.empty());
}

TEST_F(ComResults, TextComesBackInTheAnsiCodePage) {
  const std::wstring wide = L"Gr\u00F6\u00DFe \u00E9t\u00E9";
  const std::optional<std::string> ansi = Ansi(wide);
  if (!ansi) GTEST_SKIP() << "code page " << GetACP() << " cannot hold the sample text";
  ASSERT_EQ(ansi->size(), wide.size()) << "a single-byte code page is expected";
  RecordingDispatch sheet;
  sheet.AddMember(L"Name", kValue);
  sheet.Answer(kValue, kGet, ReturnsText(wide));
  OleAuto o(Wrap(sheet), "Excel.Application:ActiveSheet");
  // The wide text the object returns must come back as the bytes the ANSI code page gives for it.
  EXPECT_EQ(o.Invoke("Name").text(), *ansi);
  // The bytes are fixed here, so on a single-byte code page that encodes these characters
  // differently the test fails and names the code page.
  EXPECT_EQ(*ansi,
            "Gr\xF6\xDF"
            "e \xE9t\xE9")
      << "code page " << GetACP();
}

TEST_F(ComResults, AnObjectResultIsANewHandleNamedAfterTheMember) {
  RecordingDispatch app;
  RecordingDispatch books;
  RecordingDispatch book;
  app.AddMember(L"Workbooks", kWorkbooks);
  app.Answer(kWorkbooks, kGet, ReturnsObject(&books));
  books.AddMember(L"Add", kAdd);
  books.Answer(kAdd, kMethod, ReturnsObject(&book));
  book.AddMember(L"Count", kCount);
  book.Answer(kCount, kGet, Returns(VT_I4, 3));
  {
    OleAuto o(Wrap(app), "Excel.Application");
    // A result that is an object becomes a new handle named after its parent and the member,
    // joined by a colon.
    OleAuto workbooks = o.Obj("Workbooks");
    ASSERT_TRUE(workbooks.valid());
    EXPECT_EQ(workbooks.name(), "Excel.Application:Workbooks");
    auto* com = dynamic_cast<ComObject*>(workbooks.server().get());
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->dispatch(), static_cast<IDispatch*>(&books));
    // Two references: the recording object's starting one plus the one the new handle holds. The
    // reply did not keep an extra reference.
    EXPECT_EQ(books.refs(), 2);  // the handle holds one reference of its own

    OleAuto added = workbooks.Obj("Add");
    EXPECT_EQ(added.name(), "Excel.Application:Workbooks:Add");
    EXPECT_EQ(added.Invoke("Count").number(), 3);
    // Add is answered only as a get, so the backend first tries a method, fails with member not
    // found, and then reads the property: two calls.
    ASSERT_EQ(book.calls().size(), 2u);  // method, then the property read
    EXPECT_EQ(book.calls()[1].flags, kGet);
  }
  EXPECT_TRUE(trap_.errors.empty());
  ExpectAllReleased(app, "application");
  ExpectAllReleased(books, "workbooks");
  ExpectAllReleased(book, "workbook");
}

using ComFailures = ComBackend;

TEST_F(ComFailures, EveryFailureFillsTheErrorAsDescribed) {
  struct Case {
    const char* name;
    bool member_known;
    Reply reply;
    bool write;
    double sub_code;
    std::string description;
    std::string operation;
  };
  // A deferred reply leaves the exception information to be filled in on request. The expected
  // description and code appear only if the backend runs the fill-in before it reads them.
  Reply deferred = Throws(L"", static_cast<SCODE>(0x800A0400));
  deferred.deferred = true;
  // The sub code is the low word of the status: 0x800A03EC gives 0x03EC and E_FAIL gives 0x4005.
  // wcode 1004 is used when scode is 0. A status with no known name is described as "Unknown
  // error".
  const Case cases[] = {
      {"exception with the server's code", true,
       Throws(L"Cannot access the file.", static_cast<SCODE>(0x800A03EC)), false, 0x03EC,
       "Cannot access the file.", "SAVEAS"},
      {"exception with a word code", true, Throws(L"Too many rows", 0, 1004), false, 1004,
       "Too many rows", "SAVEAS"},
      {"exception without text or code", true, Throws(L"", 0), false, 9, "DISP_E_EXCEPTION",
       "SAVEAS"},
      {"exception filled in on request", true, deferred, false, 0x0400, "Filled in on request",
       "SAVEAS"},
      {"exception in a put", true, Throws(L"Read-only", static_cast<SCODE>(0x800A03EC)), true,
       0x03EC, "Read-only", "_SAVEAS"},
      {"type mismatch", true, Fails(DISP_E_TYPEMISMATCH), false, 5, "DISP_E_TYPEMISMATCH",
       "SAVEAS"},
      {"plain failure", true, Fails(E_FAIL), false, 0x4005, "E_FAIL", "SAVEAS"},
      {"status without a name", true, Fails(static_cast<HRESULT>(0x80991234)), false, 0x1234,
       "Unknown error", "SAVEAS"},
      {"unknown name", false, Returns(), false, 6, "DISP_E_UNKNOWNNAME", "SAVEAS"},
      {"unknown name in a put", false, Returns(), true, 6, "DISP_E_UNKNOWNNAME", "_SAVEAS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTrap trap;
    trap.substitute = xb::Value::Text("instead");
    RecordingDispatch book;
    // Without AddMember, asking for the DISPID of SaveAs fails with DISP_E_UNKNOWNNAME.
    if (c.member_known) book.AddMember(L"SaveAs", kAdd);
    // Every kind gets the same reply, so the error is the same whichever kind the backend tries
    // last.
    for (WORD kind : {kMethod, kGet, kPut}) book.Answer(kAdd, kind, c.reply);
    {
      OleAuto o(Wrap(book), "Excel.Application:Workbooks:Add");
      if (c.write) {
        o.Set("SaveAs", "C:\\out\\Matrix.xls");
      } else {
        EXPECT_EQ(o.Invoke("SaveAs", "C:\\out\\Matrix.xls", 2).text(), "instead");
      }
    }
    ASSERT_EQ(trap.errors.size(), 1u);
    const xb::Error& e = trap.errors[0];
    // The general code, the sub_system and the flags are the same for every failure. Only a
    // substitute is offered, never a retry or a default.
    EXPECT_EQ(e.gen_code, 1001);
    EXPECT_EQ(e.sub_code.number(), c.sub_code);
    EXPECT_EQ(e.sub_system.text(), "Excel.Application:Workbooks:Add");
    EXPECT_EQ(e.description.text(), c.description);
    EXPECT_EQ(e.operation, c.operation);
    ASSERT_EQ(e.args.type(), xb::Value::Type::kArray);
    // The error keeps the call's arguments in the caller's order, not in the reversed order used
    // for IDispatch.
    ASSERT_EQ(e.args.array().size(), c.write ? 1u : 2u);
    EXPECT_EQ(e.args.array()[0].text(), "C:\\out\\Matrix.xls");
    if (!c.write) {
      EXPECT_EQ(e.args.array()[1].number(), 2);
    }
    EXPECT_TRUE(e.can_substitute);
    EXPECT_FALSE(e.can_retry);
    EXPECT_FALSE(e.can_default);
    if (!c.member_known) {
      // Without a DISPID the member itself is never invoked.
      for (const ReceivedCall& call : book.calls()) EXPECT_EQ(call.id, DISPID_VALUE);
      EXPECT_EQ(book.names_asked().at(0), L"SaveAs");
    }
    ExpectAllReleased(book, c.name);
  }
}

TEST_F(ComFailures, TheServersTextComesBackInTheAnsiCodePage) {
  const std::wstring wide = L"Datei \u00FCberschrieben";
  const std::optional<std::string> ansi = Ansi(wide);
  if (!ansi) GTEST_SKIP() << "code page " << GetACP() << " cannot hold the sample text";
  RecordingDispatch book;
  book.AddMember(L"SaveAs", kAdd);
  book.Answer(kAdd, kMethod, Throws(wide, static_cast<SCODE>(0x800A03EC)));
  OleAuto o(Wrap(book), "Excel.Application:Workbooks:Add");
  o.Invoke("SaveAs", "x.xls");
  ASSERT_EQ(trap_.errors.size(), 1u);
  // The server's wide description is converted to the ANSI code page, just like text results.
  EXPECT_EQ(trap_.errors[0].description.text(), *ansi);
}

TEST_F(ComFailures, TheDefaultValueIsTriedOnceWhenItIsAnObject) {
  RecordingDispatch sheets;
  RecordingDispatch inner;
  // sheets has no members of its own, so every name fails and the backend reads its default value;
  // here that value is an object.
  sheets.Answer(DISPID_VALUE, kGet, ReturnsObject(&inner));
  inner.AddMember(L"Count", kCount);
  inner.Answer(kCount, kGet, Returns(VT_I4, 3));
  inner.Answer(kCount, kPut, Returns());
  {
    OleAuto o(Wrap(sheets), "Excel.Application:Sheets");
    EXPECT_EQ(o.Invoke("Count").number(), 3);
    EXPECT_TRUE(trap_.errors.empty());
    ASSERT_EQ(sheets.calls().size(), 1u);  // only the default value was asked for
    EXPECT_EQ(sheets.calls()[0].id, DISPID_VALUE);
    EXPECT_EQ(sheets.calls()[0].flags, kGet);
    // inner answers Count only as get and put, so the method try fails first and the get then
    // succeeds.
    EXPECT_EQ(inner.flags_seen(), (std::vector<WORD>{kMethod, kGet}));

    // The logs are cleared so that only the Set's calls are counted.
    inner.ClearLog();
    o.Set("Count", 4);
    EXPECT_TRUE(trap_.errors.empty());
    // The put goes straight to inner, one call, without first trying the outer object's default
    // value again in a way that reaches inner.
    ASSERT_EQ(inner.calls().size(), 1u);
    EXPECT_EQ(inner.calls()[0].flags, kPut);
    EXPECT_EQ(inner.calls()[0].named, std::vector<DISPID>{DISPID_PROPERTYPUT});

    // Neither knows the member: one error, about the outer object, after one retry.
    inner.ClearLog();
    sheets.ClearLog();
    // When neither object knows the member, the error names the outer object and its handle, not
    // the inner one.
    o.Invoke("Nothing");
    ASSERT_EQ(trap_.errors.size(), 1u);
    EXPECT_EQ(trap_.errors[0].sub_system.text(), "Excel.Application:Sheets");
    EXPECT_EQ(trap_.errors[0].operation, "NOTHING");
    EXPECT_EQ(trap_.errors[0].description.text(), "DISP_E_UNKNOWNNAME");
    // The retry reads the default value only once; it is not repeated.
    EXPECT_EQ(sheets.calls().size(), 1u);
    EXPECT_EQ(inner.names_asked(), std::vector<std::wstring>{L"Nothing"});
  }
  ExpectAllReleased(sheets, "outer object");
  ExpectAllReleased(inner, "default value");
}

TEST_F(ComFailures, ADefaultValueThatIsNoObjectIsNotTried) {
  RecordingDispatch range;
  // A default value that is a number cannot be asked for members, so the first failure stands and
  // the single call is that read.
  range.Answer(DISPID_VALUE, kGet, Returns(VT_I4, 17));
  {
    OleAuto o(Wrap(range), "Excel.Application:Range");
    o.Invoke("Nothing");
  }
  ASSERT_EQ(trap_.errors.size(), 1u);
  EXPECT_EQ(trap_.errors[0].description.text(), "DISP_E_UNKNOWNNAME");
  ASSERT_EQ(range.calls().size(), 1u);
  EXPECT_EQ(range.calls()[0].id, DISPID_VALUE);
  ExpectAllReleased(range, "range");
}

// A class object that hands out the recording object, for creation through COM.
class RecorderFactory final : public IClassFactory {
 public:
  // The factory only refers to product and does not own it; CreateInstance hands out a reference
  // to that same object.
  explicit RecorderFactory(RecordingDispatch& product) : product_(product) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs_); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    // Aggregation is refused, as the IClassFactory contract allows for a class that does not
    // support it.
    if (outer) return CLASS_E_NOAGGREGATION;
    return product_.QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  LONG refs() const { return refs_; }

 private:
  RecordingDispatch& product_;
  LONG refs_ = 1;
};

using ComCreation = ComBackend;

TEST_F(ComCreation, AnUnknownProgIdRaisesWithTheSymbolicName) {
  // The handle is invalid and the error is raised, not thrown. The sub code is -1, and the
  // description is the symbolic name of the failing status.
  OleAuto o = OleAuto::New("XbTests.NoSuchClass");
  EXPECT_FALSE(o.valid());
  // An empty string means no backend resolves this ProgID.
  EXPECT_EQ(BackendFor("XbTests.NoSuchClass"), "");
  ASSERT_EQ(trap_.errors.size(), 1u);
  const xb::Error& e = trap_.errors[0];
  EXPECT_EQ(e.gen_code, 1001);
  EXPECT_EQ(e.sub_code.number(), -1);
  EXPECT_EQ(e.sub_system.text(), "TOleAuto");
  EXPECT_EQ(e.description.text(), "CO_E_CLASSSTRING");
  ASSERT_EQ(e.args.array().size(), 1u);
  EXPECT_EQ(e.args.array()[0].text(), "XbTests.NoSuchClass");
  EXPECT_TRUE(e.can_substitute);
  EXPECT_FALSE(e.can_retry || e.can_default);
}

TEST_F(ComCreation, ARegisteredClassIsCreatedThroughCom) {
  // {5B0C8E1A-6F4D-4C2B-9E3A-7D1F2A4B6C81}, a class of these tests only.
  const CLSID clsid = {
      0x5b0c8e1a, 0x6f4d, 0x4c2b, {0x9e, 0x3a, 0x7d, 0x1f, 0x2a, 0x4b, 0x6c, 0x81}};
  const wchar_t kKey[] = L"XbTests.Recorder";
  RecordingDispatch app;
  app.AddMember(L"Visible", kValue);
  app.Answer(kValue, kPut, Returns());
  RecorderFactory factory(app);
  DWORD cookie = 0;
  ASSERT_EQ(
      CoRegisterClassObject(clsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
      S_OK);
  wchar_t clsid_text[64] = {};
  ASSERT_GT(StringFromGUID2(clsid, clsid_text, 64), 0);
  HKEY key = nullptr;
  // ProgID\CLSID holds the class ID as its default value, which is how a ProgID is resolved to the
  // class registered above.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(kKey) + L"\\CLSID").c_str(), 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The byte size includes the terminating null, as REG_SZ requires.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid_text),
                 static_cast<DWORD>((lstrlenW(clsid_text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);

  // With both the key and the class object in place, this ProgID now resolves to the COM backend.
  EXPECT_EQ(BackendFor("XbTests.Recorder"), "COM");
  {
    OleAuto o = OleAuto::New("XbTests.Recorder");
    ASSERT_TRUE(o.valid());
    EXPECT_EQ(o.name(), "XbTests.Recorder");
    o.Set("Visible", true);
    ASSERT_EQ(app.calls().size(), 1u);
    EXPECT_EQ(app.calls()[0].flags, kPut);
  }
  EXPECT_TRUE(trap_.errors.empty());
  // The class object is revoked and the key deleted before the counts are checked, so COM's own
  // reference on the factory has already been given back.
  CoRevokeClassObject(cookie);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, kKey);
  ExpectAllReleased(app, "created object");
  EXPECT_EQ(factory.refs(), 1);
}

using ComHandles = ComBackend;

TEST_F(ComHandles, CopiesAndResultsGiveBackEveryReference) {
  RecordingDispatch app;
  RecordingDispatch sheet;
  app.AddMember(L"ActiveSheet", kValue);
  app.AddMember(L"Add", kAdd);
  app.Answer(kValue, kGet, ReturnsObject(&sheet));
  app.Answer(kAdd, kMethod, Throws(L"refused", 0));
  {
    xb::Ref<ComObject> com = Wrap(app);
    // Copying the Ref and copying or moving the OleAuto all share one ComObject, so the
    // application gains only a single reference.
    xb::Ref<ComObject> com_copy = com;
    OleAuto o(com, "Excel.Application");
    OleAuto o_copy = o;
    OleAuto o_moved = std::move(o_copy);
    EXPECT_EQ(app.refs(), 2);  // one handle, however often it is copied

    xb::Value as_value = o.Invoke("ActiveSheet");  // an object result held as a value
    OleAuto as_handle = o.Obj("ActiveSheet");
    ASSERT_TRUE(as_value.IsObject());
    // Three references: the starting one, the one held through the Value, and the one held by the
    // handle.
    EXPECT_EQ(sheet.refs(), 3);
    xb::Value copy_of_value = as_value;
    // The Value copy keeps the sheet alive after the original is cleared, so clearing one holder
    // must not release the other's reference.
    as_value = xb::Value();
    o.Invoke("Add", as_handle, copy_of_value);  // fails, with objects among its arguments
    o.Obj("ActiveSheet");                       // a result dropped at once
  }
  // The error keeps its arguments, the two sheet handles, until it goes.
  ASSERT_EQ(trap_.errors.size(), 1u);
  // The error's argument array still holds as_handle and copy_of_value. Clearing the errors must
  // bring the sheet back to one.
  EXPECT_EQ(sheet.refs(), 3);
  trap_.errors.clear();
  ExpectAllReleased(app, "application");
  ExpectAllReleased(sheet, "sheet");
}

}  // namespace
}  // namespace automation
