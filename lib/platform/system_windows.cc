#include <windows.h>

#include "platform/system.h"

namespace platform {

namespace {

// A marked code page's bytes in the ANSI page, asked of the system once per page: each
// byte on its own, so that a character without a Windows equivalent (or a lead byte of a
// double-byte page) stays one character, '?'.
struct ByteMap {
  int code_page = -1;
  char to_ansi[256];
};

const ByteMap& MapOf(int code_page) {
  thread_local ByteMap map;
  if (map.code_page == code_page) return map;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t wide = 0;
    char narrow = '?';
    if (MultiByteToWideChar(static_cast<UINT>(code_page), 0, &byte, 1, &wide, 1) != 1 ||
        WideCharToMultiByte(CP_ACP, 0, &wide, 1, &narrow, 1, nullptr, nullptr) != 1) {
      narrow = '?';
    }
    map.to_ansi[b] = narrow;
  }
  map.code_page = code_page;
  return map;
}

}  // namespace

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

void EndProcess(int exit_code) {
  ExitProcess(static_cast<UINT>(exit_code));
}

void ShowStopMessage(const std::string& title, const std::string& text) {
  MessageBoxA(GetActiveWindow(), text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

int SeekStream(std::FILE* stream, int64_t offset) {
  return _fseeki64(stream, offset, SEEK_SET);
}

bool SystemTextToAnsi(std::string_view text, int code_page, std::string* out) {
  out->assign(text.size(), '\0');
  if (text.empty()) return true;
  if (code_page == 0) {
    OemToCharBuffA(text.data(), out->data(), static_cast<DWORD>(text.size()));
    return true;
  }
  const ByteMap& map = MapOf(code_page);
  for (size_t i = 0; i < text.size(); ++i)
    (*out)[i] = map.to_ansi[static_cast<unsigned char>(text[i])];
  return true;
}

}  // namespace platform
