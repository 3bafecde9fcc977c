// A dialog template's bitmap face replaced by its outline successor away from 96 DPI:
// the copy still makes the same dialog, whatever the lengths before the items.
#include "gui/template_font.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gui/memory_dialog.h"

namespace {

// Returning FALSE for every message leaves all handling to the default dialog code, so Make sees
// only what the template itself produces.
INT_PTR CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

std::string Text(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

struct Made {
  std::string caption, face;
  std::vector<std::pair<int, std::string>> controls;
};

// Builds a modeless dialog from the template and records its caption, the face of the font it was
// given (read back via WM_GETFONT), and the id and text of each child in z-order, then destroys
// it. If the template cannot be made into a dialog, an empty Made comes back and the comparisons
// below fail instead of crashing.
Made Make(const std::vector<DWORD>& dialog_template) {
  Made made;
  HWND d = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEA>(dialog_template.data()),
                                      nullptr, &NoProc, 0);
  if (!d) return made;
  made.caption = Text(d);
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0)), sizeof font, &font);
  made.face = font.lfFaceName;
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    made.controls.emplace_back(GetDlgCtrlID(c), Text(c));
  DestroyWindow(d);
  return made;
}

// CreateDialogIndirectParam needs a DWORD-aligned template, so the bytes are copied into DWORD
// storage rounded up, e.g. 37 bytes become 10 DWORDs whose last 3 bytes stay zero.
std::vector<DWORD> Aligned(const std::vector<std::uint8_t>& bytes) {
  std::vector<DWORD> out((bytes.size() + 3) / 4);
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(out.data()));
  return out;
}

TEST(TemplateFont, AwayFrom96DpiTheBitmapFaceIsReplacedAndTheItemsKept) {
  const struct {
    const char* title;  // lengths of both parities move the items differently
    const char* face;
    int dpi;
    bool replaced;
  } cases[] = {
      {"Odd", "MS Sans Serif", 144, true},  {"Even", "MS Sans Serif", 192, true},
      {"Even", "ms sans serif", 120, true}, {"Odd", "MS Sans Serif", 96, false},
      {"Odd", "Arial", 144, false},         {"Even", "", 144, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.face + " " + std::to_string(c.dpi));
    gui::MemoryDialogSpec spec;
    spec.title = c.title;
    spec.size_in_dialog_units = true;
    spec.client_width = 120;
    spec.client_height = 60;
    spec.font_name = c.face;
    gui::MemoryDialog dialog(spec);
    dialog.Add({"BUTTON", "&Alpha", 1, BS_PUSHBUTTON, 0, 5, 5, 40, 14});
    dialog.Add({"STATIC", "Label text", 50, SS_LEFT, 0, 5, 25, 60, 8});
    const std::vector<std::uint8_t> stored = dialog.BuildTemplate();
    const std::vector<DWORD> scaled = gui::ScaledTemplate(stored.data(), stored.size(), c.dpi);
    // An empty result means the template was left as it was: at 96 DPI, for a face that is not the
    // bitmap one, or for no face. The lowercase case requires the face to match regardless of
    // letter case.
    ASSERT_EQ(!scaled.empty(), c.replaced);
    if (!c.replaced) continue;
    // The unchanged template serves as the reference, so the replaced one must give the same
    // controls, in the same order and with the same texts.
    const Made before = Make(Aligned(stored));
    const Made after = Make(scaled);
    EXPECT_EQ(after.caption, c.title);
    EXPECT_EQ(after.controls, before.controls);
    ASSERT_EQ(after.controls.size(), 2u);
    EXPECT_EQ(after.controls[1].second, "Label text");
    EXPECT_EQ(after.face, gui::kOutlineDialogFace);
  }
}

}  // namespace
