// Creation of COM servers from their ProgID.
#include <objbase.h>
#include <windows.h>

#include <memory>

#include "automation/com_object.h"

namespace automation {

namespace {

// The wide BSTR exists only for the lookup and is freed on return.
bool ClassOf(const std::string& prog_id, CLSID* clsid) {
  ScopedBstr wide(AnsiToBstr(prog_id));
  return SUCCEEDED(CLSIDFromProgID(wide.get(), clsid));
}

}  // namespace

// A ProgID counts as registered when it resolves to a CLSID.
bool ComClassRegistered(const std::string& prog_id) {
  CLSID clsid;
  return ClassOf(prog_id, &clsid);
}

xb::Ref<Dispatchable> CreateComServer(const std::string& prog_id, uint32_t* status) {
  CLSID clsid;
  HRESULT hr;
  {
    // This scope frees the BSTR before the server is created.
    ScopedBstr wide(AnsiToBstr(prog_id));
    hr = CLSIDFromProgID(wide.get(), &clsid);
  }
  if (FAILED(hr)) {
    *status = static_cast<uint32_t>(hr);
    return nullptr;
  }
  ComPtr<IDispatch> dispatch;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                        reinterpret_cast<void**>(dispatch.Receive()));
  // Success with a null pointer is reported as E_NOINTERFACE.
  if (FAILED(hr) || !dispatch) {
    *status = static_cast<uint32_t>(FAILED(hr) ? hr : E_NOINTERFACE);
    return nullptr;
  }
  *status = 0;
  // The reference that CoCreateInstance handed over moves into the new object.
  return xb::MakeRef<ComObject>(std::move(dispatch));
}

}  // namespace automation
