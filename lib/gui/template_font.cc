#include "gui/template_font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "gui/dpi.h"

namespace gui {

namespace {

// A zero-terminated UTF-16 string at `at`; the offset after it, or 0 past the end.
size_t SkipText(const std::uint8_t* bytes, size_t size, size_t at) {
  for (; at + 1 < size; at += 2) {
    if (bytes[at] == 0 && bytes[at + 1] == 0) return at + 2;
  }
  return 0;
}

// A menu or class field: none (0x0000), an ordinal (0xFFFF and a word) or a string.
size_t SkipNameOrOrdinal(const std::uint8_t* bytes, size_t size, size_t at) {
  if (at + 2 > size) return 0;
  const std::uint16_t first = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  if (first == 0) return at + 2;
  if (first == 0xFFFF) return at + 4 <= size ? at + 4 : 0;
  return SkipText(bytes, size, at);
}

std::u16string Utf16(const char* ascii) {
  std::u16string out;
  for (const char* p = ascii; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

size_t AlignToDword(size_t at) {
  return (at + 3) & ~size_t{3};
}

}  // namespace

std::vector<DWORD> ScaledTemplate(const void* data, size_t size, int dpi) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  constexpr size_t kHeader = 18;  // style, extended style, count, x, y, cx, cy
  if (dpi == kBaseDpi || !bytes || size < kHeader) return {};
  DWORD style;
  std::memcpy(&style, bytes, sizeof style);
  const bool extended = (style >> 16) == 0xFFFF;  // DLGTEMPLATEEX begins with 1, 0xFFFF
  if (extended || !(style & DS_SETFONT)) return {};
  size_t at = SkipNameOrOrdinal(bytes, size, kHeader);  // menu
  if (at) at = SkipNameOrOrdinal(bytes, size, at);      // class
  if (at) at = SkipText(bytes, size, at);               // caption
  if (!at || at + 2 > size) return {};
  const size_t face = at + 2;  // after the point size
  const size_t face_end = SkipText(bytes, size, face);
  if (!face_end) return {};
  const std::u16string bitmap = Utf16(kBitmapDialogFace);
  const size_t face_bytes = face_end - face - 2;
  if (face_bytes != bitmap.size() * 2) return {};
  for (size_t i = 0; i < bitmap.size(); ++i) {
    const char16_t c = static_cast<char16_t>(bytes[face + 2 * i] | bytes[face + 2 * i + 1] << 8);
    if (Lower(c) != Lower(bitmap[i])) return {};
  }

  // The items start at the next DWORD; moved by a multiple of four bytes they keep
  // their alignment.
  const size_t items = std::min(AlignToDword(face_end), size);
  std::vector<std::uint8_t> out(bytes, bytes + face);
  for (char16_t c : Utf16(kOutlineDialogFace)) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  out.resize(AlignToDword(out.size()), 0);
  out.insert(out.end(), bytes + items, bytes + size);
  std::vector<DWORD> aligned((out.size() + 3) / 4);
  std::memcpy(aligned.data(), out.data(), out.size());
  return aligned;
}

}  // namespace gui
