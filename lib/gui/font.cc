#include "gui/font.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/dpi.h"
#include "runtime/class_registry.h"

namespace gui {

// Owns every font object. An object whose last user has ended keeps no Windows font and
// is freed when the next font is made, from outside any font object (never by itself).
struct FontRegistry {
  static std::vector<std::unique_ptr<TFont>>& fonts() {
    static std::vector<std::unique_ptr<TFont>> f;
    return f;
  }
  static TFont* Add(const FontSpec& spec) {
    std::erase_if(fonts(), [](const std::unique_ptr<TFont>& f) { return f->uses_ < 1; });
    fonts().push_back(std::unique_ptr<TFont>(new TFont(spec)));
    return fonts().back().get();
  }
};

namespace {

HFONT Create(const FontSpec& spec, int dpi) {
  return CreateFontA(ScaleToDpi(spec.height, dpi), ScaleToDpi(spec.width, dpi), 0, 0, spec.weight,
                     spec.italic, spec.underline, spec.strikeout, static_cast<DWORD>(spec.charset),
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, spec.face.c_str());
}

}  // namespace

TFont::TFont(const FontSpec& spec) : spec_(spec) {
  xb::RegisterClassName("TFONT");
  handle_.Reset(Create(spec, kBaseDpi));
}

HFONT TFont::ForDpi(int dpi) const {
  if (dpi == kBaseDpi || dpi <= 0) return handle_.get();
  for (const auto& [scaled_dpi, font] : scaled_) {
    if (scaled_dpi == dpi) return font.get();
  }
  scaled_.emplace_back(dpi, FontHandle(Create(spec_, dpi)));
  return scaled_.back().second.get() ? scaled_.back().second.get() : handle_.get();
}

TFont* TFont::New(const std::string& face, int width, int height, bool /*choose*/, bool bold,
                  bool italic, bool underline, bool strikeout) {
  FontSpec spec;
  spec.face = face;
  spec.width = width;
  spec.height = height;
  spec.weight = bold ? 700 : 0;
  spec.italic = italic;
  spec.underline = underline;
  spec.strikeout = strikeout;
  return New(spec);
}

TFont* TFont::New(const FontSpec& spec) {
  for (const std::unique_ptr<TFont>& f : FontRegistry::fonts()) {
    if (f->uses_ >= 1 && f->spec_ == spec) {
      ++f->uses_;
      return f.get();
    }
  }
  return FontRegistry::Add(spec);
}

void TFont::End() {
  if (uses_ < 1 || --uses_ >= 1) return;
  // The Windows fonts go now; the object stays with the registry until a font is made.
  handle_.Reset();
  scaled_.clear();
}

int TFont::LiveFonts() {
  const auto& fonts = FontRegistry::fonts();
  return static_cast<int>(std::count_if(
      fonts.begin(), fonts.end(), [](const std::unique_ptr<TFont>& f) { return f->uses_ >= 1; }));
}

}  // namespace gui
