#pragma once

#include <windows.h>

#include <utility>

namespace hostwick {

// Owns a font created with CreateFontIndirectW and deletes it when it goes.
class ScopedFont {
 public:
  ScopedFont() = default;
  explicit ScopedFont(HFONT font) : font_(font) {}
  ScopedFont(ScopedFont&& other) noexcept : font_(other.Take()) {}
  ScopedFont& operator=(ScopedFont&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  ~ScopedFont() { Reset(nullptr); }

  // The font, or null.
  HFONT get() const { return font_; }

  // Gives up ownership and returns the font.
  HFONT Take() { return std::exchange(font_, nullptr); }

  // Deletes the font held and holds `font` instead.
  void Reset(HFONT font) {
    if (font_) DeleteObject(font_);
    font_ = font;
  }

 private:
  HFONT font_ = nullptr;
};

}  // namespace hostwick
