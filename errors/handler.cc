/*
 * Installs the run-time error handler and decides each error's outcome. Some errors get a fixed
 * answer at once; the rest produce a report, a log file and the error dialog. While that work
 * runs, a fallback handler replaces the dialog one, so an error raised inside it shows a stop
 * message and ends the run. The dialog's answer becomes the handler's value: true to retry, false
 * to take the default. Quitting releases the platform's resources, sets exit code 1 and ends the
 * program.
 */
#include "errors/handler.h"

#include "errors/error_text.h"
#include "errors/runtime_sources.h"
#include "runtime/call_chain.h"
#include "runtime/number_text.h"
#include "runtime/quit.h"

namespace errors {

namespace {

constexpr int kGuardLevel = 7;
constexpr int kOsAccessDenied = 5;
constexpr int kOsSharingViolation = 32;

std::shared_ptr<HandlerPlatform>& installed() {
  static std::shared_ptr<HandlerPlatform> p;
  return p;
}

}  // namespace

std::optional<xb::Value> Triage(const xb::Error& e, bool* sets_net_error) {
  *sets_net_error = false;
  // A division by zero yields 0 without any dialog.
  if (e.gen_code == xb::kErrZeroDiv) return xb::Value::Number(0, 0);
  // A file that is busy or refused on open, or a failed append lock, yields false and sets the net
  // error flag, but only where the error allows a default.
  if (e.gen_code == xb::kErrOpen &&
      (e.os_code == kOsSharingViolation || e.os_code == kOsAccessDenied) && e.can_default) {
    *sets_net_error = true;
    return xb::Value::Logical(false);
  }
  if (e.gen_code == xb::kErrAppendLock && e.can_default) {
    *sets_net_error = true;
    return xb::Value::Logical(false);
  }
  return std::nullopt;
}

bool IsHandlerName(const std::string& name) {
  return name.substr(0, 10) == "ERRORDIALO";
}

int ButtonCount(const xb::Error& e) {
  return 1 + (e.can_retry ? 1 : 0) + (e.can_default ? 1 : 0);
}

std::string FallbackText(const xb::Error& e, int line) {
  return ErrorMessage(e) + " from Errorsys, Line :" + xb::Str(line, 3);
}

void InstallHandler(std::shared_ptr<HandlerPlatform> platform) {
  installed() = platform;
  xb::SetErrorHandler([platform](xb::Error& e) -> xb::Value {
    XB_PROC("(b)ERRORSYS");
    return ErrorDialog(e, *platform);
  });
}

HandlerPlatform* InstalledPlatform() {
  return installed().get();
}

void QuitAction(HandlerPlatform& platform) {
  platform.ReleaseFrameworkResources();
  xb::SetExitCode(1);
  platform.PostQuit();
  xb::Quit();
}

// The program line where the error was raised, seen from the fallback (level 0): the
// first level from 1 on with a line, as library functions the program called show 0.
int RaiserLine() {
  for (int level = 1; !xb::CallChain::ProcName(level).empty(); ++level) {
    if (const int line = xb::CallChain::ProcLine(level)) return line;
  }
  return 0;
}

xb::Value FallbackHandler(xb::Error& e, HandlerPlatform& platform) {
  XB_PROC("(b)ERRORDIALOG");
  platform.ShowStop("Stop", FallbackText(e, RaiserLine()));
  // An unrecoverable error must not end the run as a success.
  xb::SetExitCode(1);
  xb::Quit();
}

xb::Value ErrorDialog(xb::Error& e, HandlerPlatform& platform) {
  XB_PROC("ERRORDIALOG");
  const WindowsVersion version = platform.QueryVersion();
  const bool nt_family = platform.IsNtFamily();

  bool net_error = false;
  if (std::optional<xb::Value> answer = Triage(e, &net_error)) {
    if (net_error) platform.SetNetError(true);
    return *answer;
  }
  XB_LINE();
  // When the name at call level 7 starts with ERRORDIALO, the program quits instead of showing the
  // dialog again.
  if (IsHandlerName(xb::CallChain::ProcName(kGuardLevel))) QuitAction(platform);

  xb::SetErrorHandler(
      [&platform](xb::Error& inner) -> xb::Value { return FallbackHandler(inner, platform); });

  DialogRequest request;
  request.nt_family = nt_family;
  request.can_retry = e.can_retry;
  request.can_default = e.can_default;
  request.button_count = ButtonCount(e);

  XB_LINE();
  RuntimeCallChain chain;
  ReportSources sources{&platform.System(), &chain, &platform.Tables(), &platform.Runtime(),
                        version};
  Report report = ComposeReport(e, sources);
  request.description_line = report.description_line;
  request.stack_lines = report.stack_lines;

  XB_LINE();
  request.log = StoreReport(platform.ProgramDirectory(), report.text, platform.Files());

  XB_LINE();
  const std::optional<bool> answer = platform.ShowDialog(request);
  // Quit, Escape or the close box give no answer and end the run; Retry also ends it when no
  // window loop is running.
  if (!answer || (*answer && !platform.WindowLoopRunning())) QuitAction(platform);
  return xb::Value::Logical(*answer);
}

}  // namespace errors
