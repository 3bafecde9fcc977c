/*
 * Adds the normal grid to the main dialog, reading work area 2 through a WorkAreaSource. It stores
 * the grid in the state's OBRW1 and styles it. A change of row shows two alerts: the selected row
 * number and the current record's CUSTOMER text.
 */
#include "browser/normal_browser.h"

#include <memory>

#include "browser/work_area_source.h"
#include "gui/dialog.h"
#include "gui/message_box.h"
#include "gui/xbrowse.h"
#include "runtime/oem_text.h"
#include "shell/main_state.h"
#include "tables/workarea.h"

namespace browser {

namespace {

constexpr int kArea = 2;
constexpr COLORREF kDarkBlue = 8388608;
constexpr COLORREF kWhite = 16777215;

}  // namespace

std::string RowText(const gui::TXBrowse& grid) {
  return std::to_string(grid.nRowSel);
}

std::string CustomerText() {
  // AreaScope reads area 2 and then puts back whatever area was current, so work area 1 stays
  // current for the program.
  AreaScope scope(kArea);
  return xb::TableTextToAnsi(tables::FieldValue("CUSTOMER").text(), tables::CodePage());
}

gui::TXBrowse* CreateNormalBrowser(gui::TDialog& dialog, shell::MainState& state) {
  gui::TXBrowse* grid =
      dialog.AddGrid(std::make_unique<gui::TXBrowse>(std::make_shared<WorkAreaSource>(kArea)));
  state.OBRW1 = grid;
  grid->nMarqueeStyle = 0;
  grid->nColDividerStyle = 1;
  grid->nRowDividerStyle = 1;
  grid->bClrStd = gui::Colors(kDarkBlue, kWhite);
  grid->lColDividerComplete = true;
  grid->nHeaderLines = 1;
  grid->nDataLines = 1;
  grid->bChange = [&state] {
    gui::MsgAlert(RowText(*state.OBRW1), "Row");
    gui::MsgAlert(CustomerText(), "Customer");
  };
  grid->CreateFromResource(kNormalBrowserId);
  return grid;
}

}  // namespace browser
