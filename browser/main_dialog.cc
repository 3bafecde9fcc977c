/*
 * Builds the modal main dialog from its template, adds a column grid over work area 1 and a normal
 * grid over work area 2, and binds the buttons to handlers on this object. The sample buttons set
 * work area 1's order and store the choice in the state's NTEST. CreateSheet later reads NTEST to
 * pick the one export entry to run. Run activates the dialog with Start as its start handler. When
 * it returns, Run nulls the state's grid pointers OCOL and OBRW1, as the destructor also does.
 */
#include "browser/main_dialog.h"

#include "browser/column_browser.h"
#include "browser/index_show.h"
#include "browser/normal_browser.h"
#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/message_box.h"
#include "gui/xbrowse.h"
#include "runtime/call_chain.h"
#include "shell/main_state.h"
#include "tables/workarea.h"

namespace browser {

namespace {

constexpr int kExitId = 10;
constexpr int kCreateSheetId = 20;

void SelectFirstAreaOrder(int order) {
  tables::SelectArea(1);
  tables::SetOrder(order);
}

}  // namespace

MainDialog::MainDialog(shell::MainState& state, gui::TFont* data_font, ExportEntries exports)
    : state_(state), exports_(std::move(exports)) {
  dialog_ = gui::TDialog::New(kMainTitle, kMainTemplate);
  // Each grid is created while its own work area is current and set to order 1.
  SelectFirstAreaOrder(1);
  column_browser_ = CreateColumnBrowser(*dialog_, data_font, state_);
  tables::SelectArea(2);
  tables::SetOrder(1);
  normal_browser_ = CreateNormalBrowser(*dialog_, state_);
  SelectFirstAreaOrder(1);  // work area 1 stays current while the dialog runs
  BindButtons();
}

MainDialog::~MainDialog() {
  ForgetGrids();
}

void MainDialog::ForgetGrids() {
  state_.OCOL = nullptr;
  state_.OBRW1 = nullptr;
}

void MainDialog::BindButtons() {
  gui::TDialog* dlg = dialog_.get();
  for (int sample = 1; sample <= 3; ++sample) {
    gui::TButton::ReDefine(
        sample, [this, sample] { ChooseSample(sample); }, dlg);
  }
  for (int reserved : {4, 5}) {
    gui::TButton::ReDefine(
        reserved, [] { gui::MsgAlert("Reserved for next sample", "Not in use"); }, dlg);
  }
  gui::TButton::ReDefine(
      kCreateSheetId, [this] { CreateSheet(); }, dlg);
  gui::TButton::ReDefine(
      kExitId, [dlg] { dlg->End(); }, dlg);
}

void MainDialog::ChooseSample(int sample) {
  XB_PROC("(b)MAIN");
  SelectFirstAreaOrder(sample);
  tables::GoTop();
  // GoTop moved the record, so the grid's selected row goes back to the first before the redraw.
  column_browser_->nRowSel = 1;
  column_browser_->Refresh();
  state_.NTEST = sample;
}

void MainDialog::CreateSheet() {
  XB_PROC("(b)MAIN");
  // Three tests in a row, not alternatives: no export changes NTEST, so one runs.
  const std::function<void()>* entries[] = {&exports_.excel1, &exports_.excel2, &exports_.excel3};
  for (int sample = 1; sample <= 3; ++sample) {
    if (state_.NTEST != sample) continue;
    XB_LINE();
    SelectFirstAreaOrder(sample);
    // An empty entry is skipped, so an unset export leaves the button only re-syncing the grid.
    if (*entries[sample - 1]) (*entries[sample - 1])();
  }
  XB_LINE();
  // Selecting area 1 and going to the top re-syncs the column grid with its table and keeps the
  // chosen sample's order.
  tables::SelectArea(1);
  tables::GoTop();
  column_browser_->nRowSel = 1;
  column_browser_->Refresh();
}

void MainDialog::Start() {
  XB_PROC("(b)MAIN");
  SelectFirstAreaOrder(1);
  INDEX_SHOW(column_browser_, xb::Value::Text("ID-No."), xb::Value::Text("ID-No."),
             xb::Value::Number(1));
}

int MainDialog::Run() {
  gui::TDialog& dlg = *dialog_;
  const int result = dlg.Activate(
      dlg.bLClicked, dlg.bMoved, dlg.bPainted, true, {}, true, [this](gui::TDialog&) { Start(); },
      dlg.bRClicked);
  ForgetGrids();  // their windows are gone: MAIN's variables must not point at them
  return result;
}

void RunMainDialog(shell::MainState& state, gui::TFont* data_font, ExportEntries exports) {
  MainDialog dialog(state, data_font, std::move(exports));
  dialog.Run();
}

}  // namespace browser
