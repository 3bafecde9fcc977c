// The font face of a classic dialog template (DLGTEMPLATE with DS_SETFONT), replaced in a
// copy of the template.
//
// "MS Sans Serif" has bitmap sizes made for 96 DPI only: at another DPI Windows takes the
// nearest bitmap size, which neither matches the template's point size nor scales the
// dialog units with the DPI. Its outline successor "Microsoft Sans Serif" has every size.
// ScaledTemplate gives the template a dialog is to be made from at `dpi`: at 96 DPI, or for
// any other face, an empty result (the template as stored); else a DWORD-aligned copy
// with the outline face.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace gui {

inline constexpr char kBitmapDialogFace[] = "MS Sans Serif";
inline constexpr char kOutlineDialogFace[] = "Microsoft Sans Serif";

std::vector<DWORD> ScaledTemplate(const void* data, size_t size, int dpi);

}  // namespace gui
