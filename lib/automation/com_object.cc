/*
 * Connects the runtime's late-bound calls to an IDispatch server. Invoke turns a member name into
 * a DISPID with GetIDsOfNames, then InvokeId converts each argument with ToVariant, calls
 * IDispatch::Invoke and turns the answer back with FromVariant. A failed call's HRESULT becomes
 * the result's status, with the EXCEPINFO texts added for DISP_E_EXCEPTION. DefaultValue reads
 * DISPID_VALUE through the same path. The object holds one reference to its IDispatch for as long
 * as it lives.
 */
#include "automation/com_object.h"

#include <oleauto.h>

#include <cmath>
#include <limits>

namespace automation {

namespace {

// Days from 1899-12-30 (the VT_DATE origin) to the Julian day number of that date.
constexpr int32_t kVariantDateOrigin = 2415019;

// Any type not handled here stays VT_EMPTY, and so does an empty date or an object that is not a
// ComObject.
void ToVariant(const xb::Value& v, VARIANT* out) {
  VariantInit(out);
  switch (v.type()) {
    case xb::Value::Type::kText:
    case xb::Value::Type::kMemo:
      out->vt = VT_BSTR;
      out->bstrVal = AnsiToBstr(v.text());
      break;
    case xb::Value::Type::kNumber: {
      const double n = v.number();
      // A number goes as VT_I4 only with 0 decimals and a whole value within 32 bits: 3 with 0
      // decimals gives VT_I4 3, while 3 with 2 decimals, or NaN (its floor never equals it), gives
      // VT_R8.
      if (v.decimals() == 0 && std::floor(n) == n && n >= std::numeric_limits<int32_t>::min() &&
          n <= std::numeric_limits<int32_t>::max()) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(n);
      } else {
        out->vt = VT_R8;
        out->dblVal = n;
      }
      break;
    }
    case xb::Value::Type::kLogical:
      out->vt = VT_BOOL;
      out->boolVal = v.logical() ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case xb::Value::Type::kDate:
      if (!v.date().empty()) {
        out->vt = VT_DATE;
        // The julian day minus the origin gives the day count: julian 2415020 gives 1.0.
        out->date = static_cast<double>(v.date().julian - kVariantDateOrigin);
      }
      break;
    case xb::Value::Type::kObject:
      if (auto* com = dynamic_cast<ComObject*>(v.object().get())) {
        out->vt = VT_DISPATCH;
        out->pdispVal = com->dispatch();
        // The VARIANT gets a reference of its own, which VariantClear releases when the argument
        // block is cleared.
        out->pdispVal->AddRef();
      }
      break;
    default:
      break;
  }
}

xb::Value FromVariant(VARIANT* v) {
  ScopedVariant plain;
  VARIANT* src = v;
  // A by-reference VARIANT is first copied to its pointed-to value in plain, which is cleared on
  // return; if that copy fails, the result is nil.
  if (v->vt & VT_BYREF) {
    if (FAILED(VariantCopyInd(plain.get(), v))) return xb::Value();
    src = plain.get();
  }
  xb::Value out;
  switch (src->vt) {
    case VT_BSTR:
      out = xb::Value::Text(BstrToAnsi(src->bstrVal));
      break;
    case VT_I1:
      out = xb::Value::Number(src->cVal, 0);
      break;
    case VT_UI1:
      out = xb::Value::Number(src->bVal, 0);
      break;
    case VT_I2:
      out = xb::Value::Number(src->iVal, 0);
      break;
    case VT_UI2:
      out = xb::Value::Number(src->uiVal, 0);
      break;
    case VT_I4:
      out = xb::Value::Number(src->lVal, 0);
      break;
    case VT_UI4:
      out = xb::Value::Number(src->ulVal, 0);
      break;
    case VT_INT:
      out = xb::Value::Number(src->intVal, 0);
      break;
    case VT_UINT:
      out = xb::Value::Number(src->uintVal, 0);
      break;
    case VT_R4:
      out = xb::Value::Number(src->fltVal);
      break;
    case VT_R8:
      out = xb::Value::Number(src->dblVal);
      break;
    case VT_CY:
      // Currency is a 64-bit integer scaled by 10000: 12345 gives 1.2345, kept with 4 decimals.
      out = xb::Value::Number(static_cast<double>(src->cyVal.int64) / 10000.0, 4);
      break;
    case VT_BOOL:
      out = xb::Value::Logical(src->boolVal != VARIANT_FALSE);
      break;
    case VT_DATE: {
      // The whole part is the day, counted from the origin in either direction; the
      // fraction is the time of day, positive also before the origin (-1.25 is the day
      // before it, at 6:00), so the day is the truncated value, not the floor.
      xb::Date d;
      d.julian = static_cast<int32_t>(std::trunc(src->date)) + kVariantDateOrigin;
      out = xb::Value::FromDate(d);
      break;
    }
    case VT_DISPATCH:
      if (src->pdispVal) {
        // Share adds a reference because the source VARIANT releases its own when it is cleared.
        out =
            xb::Value::FromObject(xb::MakeRef<ComObject>(ComPtr<IDispatch>::Share(src->pdispVal)));
      }
      break;
    default:
      break;
  }
  return out;
}

WORD Flags(CallKind kind) {
  switch (kind) {
    case CallKind::kMethod:
      return DISPATCH_METHOD;
    case CallKind::kGet:
      return DISPATCH_PROPERTYGET;
    case CallKind::kPut:
      return DISPATCH_PROPERTYPUT;
  }
  // Reached only for a value outside the three kinds.
  return DISPATCH_METHOD;
}

}  // namespace

// The first pass counts the wide characters and the second fills them in; empty text gives a
// zero-length BSTR, and a failed allocation gives null.
BSTR AnsiToBstr(const std::string& text) {
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (out && n > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, n);
  }
  return out;
}

std::string BstrToAnsi(BSTR text) {
  // SysStringLen leaves out the terminator, so the result has no trailing NUL.
  if (!text) return "";
  const int len = static_cast<int>(SysStringLen(text));
  const int n = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, len, out.data(), n, nullptr, nullptr);
  return out;
}

ComObject::ComObject(IDispatch* dispatch) : dispatch_(ComPtr<IDispatch>::Adopt(dispatch)) {}

ComObject::ComObject(ComPtr<IDispatch> dispatch) : dispatch_(std::move(dispatch)) {}

CallResult ComObject::Invoke(std::string_view member, CallKind kind, const Args& args) {
  ScopedBstr name(AnsiToBstr(std::string(member)));
  LPOLESTR names[] = {name.get()};
  DISPID id = DISPID_UNKNOWN;
  // A failed name lookup returns its HRESULT as the status, for example DISP_E_UNKNOWNNAME.
  HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    CallResult r;
    r.status = static_cast<uint32_t>(hr);
    return r;
  }
  return InvokeId(id, kind, args);
}

CallResult ComObject::InvokeId(DISPID id, CallKind kind, Args args) {
  // IDispatch takes the arguments last first.
  VariantArgs vargs(args.size());
  // Arguments (a, b, c) land as vargs[2] = a, vargs[1] = b, vargs[0] = c.
  for (size_t i = 0; i < args.size(); ++i) ToVariant(args[i], &vargs[args.size() - 1 - i]);
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS params = {vargs.data(), nullptr, static_cast<UINT>(vargs.size()), 0};
  // A property put needs the single named argument DISPID_PROPERTYPUT, and it passes no result
  // VARIANT.
  if (kind == CallKind::kPut) {
    params.rgdispidNamedArgs = &put_id;
    params.cNamedArgs = 1;
  }
  ScopedVariant result;
  ScopedExcepInfo exception;
  EXCEPINFO& info = exception.info;
  UINT arg_error = 0;
  const HRESULT hr =
      dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, Flags(kind), &params,
                        kind == CallKind::kPut ? nullptr : result.get(), &info, &arg_error);
  CallResult r;
  r.status = static_cast<uint32_t>(hr);
  if (SUCCEEDED(hr)) {
    // Any success code, S_FALSE among them, becomes kOk.
    r.status = kOk;
    r.value = FromVariant(result.get());
  } else if (hr == DISP_E_EXCEPTION) {
    // The server may defer filling in the texts until this callback is run.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    r.SetInfo({BstrToAnsi(info.bstrSource), BstrToAnsi(info.bstrDescription),
               info.scode != 0 ? static_cast<uint32_t>(info.scode) : info.wCode});
  }
  return r;
}

xb::Value ComObject::DefaultValue() {
  CallResult r = InvokeId(DISPID_VALUE, CallKind::kGet, {});
  // A failed read gives nil rather than an error.
  return r.ok() ? r.value : xb::Value();
}

}  // namespace automation
