// The COM backend: a Dispatchable over an IDispatch pointer (Windows only).
// It owns one reference, released when the object goes. Values cross as VARIANTs:
// texts as BSTRs converted from and to the ANSI code page, numbers with 0 decimals
// within 32 bits as VT_I4, other numbers as VT_R8, logicals as VT_BOOL, dates as
// VT_DATE, objects of this backend as VT_DISPATCH, nil as VT_EMPTY. A result that is
// an IDispatch comes back as a new ComObject. Failures carry the HRESULT, and for
// DISP_E_EXCEPTION the EXCEPINFO's source, description and code.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "automation/com_ptr.h"
#include "automation/dispatch.h"

namespace automation {

class ComObject : public Dispatchable {
 public:
  explicit ComObject(IDispatch* dispatch);  // takes over one reference
  explicit ComObject(ComPtr<IDispatch> dispatch);
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  CallResult Invoke(std::string_view member, CallKind kind, const Args& args) override;
  xb::Value DefaultValue() override;
  std::string ClassName() const override { return "TOLEAUTO"; }

  IDispatch* dispatch() const { return dispatch_.get(); }

 private:
  CallResult InvokeId(DISPID id, CallKind kind, Args args);
  ComPtr<IDispatch> dispatch_;
};

// ANSI text to a new BSTR and back.
BSTR AnsiToBstr(const std::string& text);
std::string BstrToAnsi(BSTR text);

// Servers from their ProgID: whether the class is registered, and a new server (null
// with *status the failure's HRESULT when it cannot be had).
bool ComClassRegistered(const std::string& prog_id);
xb::Ref<Dispatchable> CreateComServer(const std::string& prog_id, uint32_t* status);

}  // namespace automation
