/*
 * Wraps the Windows clipboard for one format and owner window. WithOpen opens it only when not
 * already open and closes only what it opened, so calls between an explicit Open and Close keep it
 * open. The destructor closes it.
 */
#include "gui/clipboard.h"

#include <cstring>

#include "runtime/class_registry.h"

namespace gui {

TClipboard::TClipboard(UINT format, HWND owner) : format_(format), owner_(owner) {
  XB_CLASS_CREATED("TCLIPBOARD");
}

TClipboard::~TClipboard() {
  Close();
}

bool TClipboard::Open() {
  // A repeated Open reports true without opening again.
  if (!open_) open_ = OpenClipboard(owner_) != 0;
  return open_;
}

void TClipboard::Close() {
  if (open_) CloseClipboard();
  open_ = false;
}

template <class F>
auto TClipboard::WithOpen(F action) -> decltype(action()) {
  const bool was_open = open_;
  // Failing to open gives a value-initialised result: false, or an empty string.
  if (!Open()) return decltype(action())();
  auto result = action();
  if (!was_open) Close();
  return result;
}

bool TClipboard::Clear() {
  return WithOpen([] { return EmptyClipboard() != 0; });
}

bool TClipboard::SetText(const std::string& text) {
  return WithOpen([&] {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!memory) return false;
    char* data = static_cast<char*>(GlobalLock(memory));
    // Copies size()+1 bytes, so the terminating NUL goes along.
    std::memcpy(data, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    // Clears the previous contents of every format before setting this one.
    EmptyClipboard();
    // On success the system owns the memory, so it is not freed here.
    if (!SetClipboardData(format_, memory)) {
      GlobalFree(memory);  // still ours when the clipboard refused it
      return false;
    }
    return true;
  });
}

std::string TClipboard::GetText() {
  return WithOpen([&] {
    HANDLE memory = GetClipboardData(format_);
    if (!memory) return std::string();
    const char* data = static_cast<const char*>(GlobalLock(memory));
    // strnlen bounded by the block size keeps a block lacking a NUL from being read past its end.
    std::string text = data ? std::string(data, strnlen(data, GlobalSize(memory))) : "";
    GlobalUnlock(memory);
    return text;
  });
}

}  // namespace gui
