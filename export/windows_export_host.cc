// The export run's host on Windows: the framework's progress dialog, its warning box
// and its clipboard object.
#include <windows.h>

#include <memory>
#include <string>

#include "export/message_pacer.h"
#include "export/windows_export_host.h"
#include "gui/clipboard.h"
#include "gui/message_box.h"
#include "gui/msg_meter.h"

namespace exporter {

namespace {

class MeterAdapter : public Meter {
 public:
  explicit MeterAdapter(gui::TMeter& meter) : meter_(meter) {}
  void SetTotal(long total) override { meter_.SetTotal(total); }
  void Set(long position) override { meter_.Set(position); }

 private:
  gui::TMeter& meter_;
};

// The text reaches the control at the next message pass, which is when the control
// could repaint anyway: a run that passes many names between two passes sets only the
// last one.
class TextAdapter : public TextLine {
 public:
  explicit TextAdapter(gui::TMeterText& text) : text_(text) {}
  void SetText(const std::string& text) override {
    pending_ = text;
    dirty_ = true;
  }
  void Flush() {
    if (!dirty_) return;
    dirty_ = false;
    text_.SetText(pending_);
  }

 private:
  gui::TMeterText& text_;
  std::string pending_;
  bool dirty_ = false;
};

class WindowsHost : public ExportHost {
 public:
  bool RunMeter(const MeterAction& action, const std::string& message,
                const std::string& title) override {
    return gui::MsgMeter(
        [&](gui::TMeter& meter, gui::TMeterText& text, gui::MemoryDialog&, bool& cancel) {
          MeterAdapter m(meter);
          TextAdapter t(text);
          text_ = &t;
          action(m, t, cancel);
          t.Flush();
          text_ = nullptr;
        },
        message, title);
  }
  // After a record, messages go through at most every 20 ms: a person sees no
  // difference, and a run of many short records is no longer bound by the window
  // system's round trips. The other passes always go through.
  void ProcessMessages(MessagePass pass) override {
    if (pass == MessagePass::kAfterRecord) {
      if (!pacer_.Due()) return;
    } else {
      pacer_.Passed();
    }
    if (text_) text_->Flush();
    gui::ProcessPendingMessages();
  }
  void Alert(const std::string& text, const std::string& title) override {
    gui::MsgAlert(text, title);
  }
  void OpenClipboard() override { clipboard_ = std::make_unique<gui::TClipboard>(); }
  void CloseClipboard() override { clipboard_.reset(); }

 private:
  MessagePacer pacer_{[] { return static_cast<uint64_t>(GetTickCount64()); }};
  TextAdapter* text_ = nullptr;  // of the run under way
  std::unique_ptr<gui::TClipboard> clipboard_;
};

}  // namespace

ExportHost& WindowsExportHost() {
  static WindowsHost host;
  return host;
}

}  // namespace exporter
