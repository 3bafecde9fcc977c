/*
 * ReDefine builds a button for a control identifier, gives its ownership to the dialog and returns
 * a raw pointer that lives as long as the dialog does. OnBound applies caption and enabling
 * condition once bound. Command routes BN_CLICKED to Click, which runs the action.
 */
#include "gui/button.h"

#include <memory>

#include "gui/dialog.h"
#include "runtime/class_registry.h"

namespace gui {

TButton* TButton::ReDefine(int id, Action action, TDialog* dialog, int help_id, std::string message,
                           bool update, Condition when, Condition valid, std::string caption,
                           bool cancel) {
  XB_CLASS_CREATED("TBUTTON");
  auto button = std::make_unique<TButton>(id, dialog);
  button->bAction = std::move(action);
  button->nHelpId = help_id;
  button->cMsg = std::move(message);
  button->lUpdate = update;
  button->bWhen = std::move(when);
  button->bValid = std::move(valid);
  button->cCaption = std::move(caption);
  button->lCancel = cancel;
  // Taken before the move, which leaves the unique_ptr empty.
  TButton* raw = button.get();
  dialog->Attach(std::move(button));
  return raw;
}

void TButton::OnBound() {
  if (!cCaption.empty()) SetWindowTextA(hWnd(), cCaption.c_str());
  if (bWhen) EnableWindow(hWnd(), bWhen() ? TRUE : FALSE);
}

void TButton::Click() {
  // A click arriving while the action is still running is counted and dropped instead of
  // re-entering it.
  if (running_) {
    ++ignored_;
    return;
  }
  if (!bAction) return;
  running_ = true;
  bAction();
  running_ = false;
}

void TButton::Command(int code) {
  if (code == BN_CLICKED) Click();
}

}  // namespace gui
