// TFont: the framework's font object. Equal requests share one object: New returns an
// existing font equal in every attribute with its use count raised by one; End lowers
// the count and frees the Windows fonts when it drops below 1. The objects belong to the
// framework, which frees an ended one later (a pointer to it must not be used again).
// A font's height and width are pixels at 96 DPI; ForDpi gives the font for a window
// shown at another DPI.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/gdi.h"

namespace gui {

struct FontSpec {
  std::string face;
  int width = 0;
  int height = 0;  // negative: character height in logical units
  int weight = 0;  // 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  int charset = DEFAULT_CHARSET;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

class TFont {
 public:
  // face, width, height, let the user choose (not supported: ignored), bold, then the
  // further attributes.
  static TFont* New(const std::string& face, int width, int height, bool choose = false,
                    bool bold = false, bool italic = false, bool underline = false,
                    bool strikeout = false);
  static TFont* New(const FontSpec& spec);
  void End();

  HFONT handle() const { return handle_.get(); }
  // The Windows font for a window at `dpi`: at 96 DPI handle(), else one of the same
  // attributes with its height and width scaled, made on first use and freed with this.
  HFONT ForDpi(int dpi) const;
  int uses() const { return uses_; }
  const FontSpec& spec() const { return spec_; }
  static int LiveFonts();  // fonts whose Windows font is still held

 private:
  friend struct FontRegistry;
  explicit TFont(const FontSpec& spec);
  FontSpec spec_;
  FontHandle handle_;
  mutable std::vector<std::pair<int, FontHandle>> scaled_;  // by DPI
  int uses_ = 1;
};

}  // namespace gui
