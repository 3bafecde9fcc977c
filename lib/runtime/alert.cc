/*
 * Sends each stop box to one process-wide hook when one is set, otherwise to the platform's stop
 * message; setting a hook hands back the previous one.
 */
#include "runtime/alert.h"

#include "platform/system.h"

namespace xb {

namespace {
AlertHook& hook() {
  static AlertHook h;
  return h;
}
}  // namespace

AlertHook SetAlertHook(AlertHook h) {
  AlertHook old = std::move(hook());
  hook() = std::move(h);
  return old;
}

void ShowStopBox(const std::string& title, const std::string& text) {
  if (hook()) {
    hook()(title, text);
    return;
  }
  platform::ShowStopMessage(title, text);
}

}  // namespace xb
