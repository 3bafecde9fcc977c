// Creation of COM servers from their ProgID.
#include <objbase.h>
#include <windows.h>

#include <memory>

#include "automation/com_object.h"

namespace automation {

namespace {

bool ClassOf(const std::string& prog_id, CLSID* clsid) {
  BSTR wide = AnsiToBstr(prog_id);
  const HRESULT hr = CLSIDFromProgID(wide, clsid);
  SysFreeString(wide);
  return SUCCEEDED(hr);
}

}  // namespace

bool ComClassRegistered(const std::string& prog_id) {
  CLSID clsid;
  return ClassOf(prog_id, &clsid);
}

std::shared_ptr<Dispatchable> CreateComServer(const std::string& prog_id, uint32_t* status) {
  CLSID clsid;
  BSTR wide = AnsiToBstr(prog_id);
  HRESULT hr = CLSIDFromProgID(wide, &clsid);
  SysFreeString(wide);
  if (FAILED(hr)) {
    *status = static_cast<uint32_t>(hr);
    return nullptr;
  }
  IDispatch* dispatch = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                        reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr) || !dispatch) {
    *status = static_cast<uint32_t>(FAILED(hr) ? hr : E_NOINTERFACE);
    return nullptr;
  }
  *status = 0;
  return std::make_shared<ComObject>(dispatch);
}

}  // namespace automation
