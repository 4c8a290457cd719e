/*
 * Picks the window's font by creating candidates and asking GDI which face each really selects,
 * then derives the layout's scale from that font's measured text. The font comes first, since
 * LayoutScale measures it; Scaled then applies the factor to each length.
 */
#include "win32/window_font.h"

#include <cmath>
#include <cwchar>

#include "form/description.h"
#include "win32/wide.h"

namespace storeconfig::win32 {
namespace {

HFONT CreateFace(std::u16string_view face, int height) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  const std::wstring name = ToWide(face);
  // The zeroed struct keeps the last element null, so a longer name is cut but still terminated.
  wcsncpy(font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

bool SameFace(const std::wstring& got, std::u16string_view wanted) {
  return _wcsicmp(got.c_str(), ToWide(wanted).c_str()) == 0;
}

}  // namespace

double LayoutScale(HFONT font, int dpi) {
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE zero{};
  GetTextExtentPoint32W(dc, L"0", 1, &zero);
  // A font still selected into a DC cannot be deleted, and CreateWindowFont may delete this one
  // next.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (dpi == form::kDesignDpi || zero.cy == form::kFontHeight) return 1.0;
  return static_cast<double>(zero.cy) / form::kFontHeight;
}

int Scaled(int edge, double scale) { return static_cast<int>(std::lround(edge * scale)); }

std::wstring FaceOf(HFONT font) {
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return face;
}

HFONT CreateWindowFont(int dpi) {
  // Negative asks for character height rather than cell height; MulDiv rounds, so 13 at 144 dpi
  // gives -20.
  const int height = -MulDiv(form::kFontHeight, dpi, form::kDesignDpi);
  for (std::u16string_view face : form::kPreferredFaces) {
    HFONT font = CreateFace(face, height);
    const std::wstring got = FaceOf(font);
    // GDI substitutes another face for a missing one instead of failing, so any preferred name is
    // accepted here.
    for (std::u16string_view name : form::kPreferredFaces) {
      if (SameFace(got, name)) return font;
    }
    DeleteObject(font);
  }
  return CreateFace(form::kFallbackFace, height);
}

}  // namespace storeconfig::win32
