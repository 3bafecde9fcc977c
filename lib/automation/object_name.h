// ObjectName: the name an OleAuto reports its failures under ("Excel.Application",
// "Excel.Application:Workbooks"), shared by the handles of one object and by the
// children made from it. Every value and format of an export makes child objects, so
// copying a name only counts a use: the count is a plain integer, not an atomic one,
// because the objects are driven from one thread (see ole_auto.h). An empty handle
// names nothing (name() of an OleAuto without one is empty).
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace automation {

class ObjectName {
 public:
  ObjectName() = default;
  explicit ObjectName(std::string text) : rep_(new Rep{std::move(text), 1}) {}
  ObjectName(const ObjectName& o) : rep_(o.rep_) {
    if (rep_) ++rep_->uses;
  }
  ObjectName(ObjectName&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
  ObjectName& operator=(ObjectName o) noexcept {
    std::swap(rep_, o.rep_);
    return *this;
  }
  ~ObjectName() {
    if (rep_ && --rep_->uses == 0) delete rep_;
  }

  bool empty_handle() const { return rep_ == nullptr; }
  const std::string& text() const { return rep_ ? rep_->text : Empty(); }
  // Whose name it is: handles of the same name (not just of equal texts) give the same.
  const void* identity() const { return rep_; }

 private:
  static const std::string& Empty() {
    static const std::string* const empty = new std::string();  // exit procedures may ask
    return *empty;
  }
  struct Rep {
    std::string text;
    size_t uses;
  };
  Rep* rep_ = nullptr;
};

}  // namespace automation
