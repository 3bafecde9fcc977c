/*
 * Keeps the call chain as one process-wide stack of Frame pointers. Each Frame pushes itself when
 * built and cuts the stack back to below itself when destroyed, and CallChain reads the stack from
 * the top. Views are stored but never read here; the ToValue overloads turn viewed variables into
 * Values when a view is called.
 */
#include "runtime/call_chain.h"

#include <cstring>
#include <memory>

namespace xb {

namespace {
std::vector<Frame*>& frames() {
  static std::vector<Frame*> f;
  return f;
}
}  // namespace

// Keeps what follows the last '/' or '\\', so "src\\a/b.prg" gives "b.prg"; a null path gives
// empty text.
std::string BaseName(const char* path) {
  if (!path) return "";
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

Frame::Frame(std::string name, const char* source_file, int line)
    : name_(std::move(name)), file_(BaseName(source_file)), line_(line) {
  frames().push_back(this);
}

Frame::~Frame() {
  auto& f = frames();
  // Frames close in reverse order; a frame left behind by an abandoned scope is dropped too.
  for (size_t i = f.size(); i-- > 0;) {
    if (f[i] == this) {
      // resize(i) removes this frame and every frame above it; when this frame is not on the
      // stack, nothing changes.
      f.resize(i);
      break;
    }
  }
}

Frame& Frame::Param(VarView view) {
  params_.push_back(std::move(view));
  return *this;
}

Frame& Frame::Local(VarView view) {
  locals_.push_back(std::move(view));
  return *this;
}

int CallChain::Depth() {
  return static_cast<int>(frames().size());
}

const Frame* CallChain::At(int level) {
  auto& f = frames();
  if (level < 0 || level >= static_cast<int>(f.size())) return nullptr;
  // Levels count down from the back: with 3 frames, level 0 is f[2] and level 2 is f[0].
  return f[f.size() - 1 - level];
}

Frame* CallChain::Top() {
  return frames().empty() ? nullptr : frames().back();
}

std::string CallChain::ProcName(int level) {
  const Frame* f = At(level);
  return f ? f->name() : "";
}

int CallChain::ProcLine(int level) {
  const Frame* f = At(level);
  return f ? f->line() : 0;
}

std::string CallChain::ProcFile(int level) {
  const Frame* f = At(level);
  return f ? f->file() : "";
}

namespace {
// Stands for an object whose only known property is its class name.
class ClassOnly : public Object {
 public:
  explicit ClassOnly(std::string name) : name_(std::move(name)) {}
  std::string ClassName() const override { return name_; }

 private:
  std::string name_;
};
}  // namespace

Value NamedObject(const std::string& class_name) {
  return Value::FromObject(xb::MakeRef<ClassOnly>(class_name));
}

Value ToValue(const std::string& s) {
  return Value::Text(s);
}
Value ToValue(const char* s) {
  // A null C string becomes the empty text.
  return Value::Text(s ? s : "");
}
Value ToValue(double n) {
  return Value::Number(n);
}
Value ToValue(int n) {
  // Integer types go in with 0 as Value::Number's second argument, while a double uses its
  // one-argument form.
  return Value::Number(n, 0);
}
Value ToValue(long n) {
  return Value::Number(static_cast<double>(n), 0);
}
Value ToValue(long long n) {
  return Value::Number(static_cast<double>(n), 0);
}
Value ToValue(unsigned n) {
  return Value::Number(n, 0);
}
Value ToValue(bool b) {
  return Value::Logical(b);
}
Value ToValue(const Value& v) {
  return v;
}

}  // namespace xb
