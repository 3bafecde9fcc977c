// Owners of COM references and OLE values (Windows only), so that every way out of a call
// releases what it holds: ComPtr (one interface reference), ScopedBstr, ScopedVariant,
// VariantArgs (the argument block of IDispatch::Invoke) and ScopedExcepInfo.
#pragma once

#include <oaidl.h>
#include <oleauto.h>
#include <windows.h>

#include <utility>
#include <vector>

namespace automation {

// One reference to a COM interface, released when the owner goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller holds.
  static ComPtr Adopt(T* p) {
    ComPtr owner;
    owner.p_ = p;
    return owner;
  }
  // Adds a reference of its own.
  static ComPtr Share(T* p) {
    if (p) p->AddRef();
    return Adopt(p);
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { Reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out parameter that hands over a reference.
  T** Receive() {
    Reset();
    return &p_;
  }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

// A BSTR freed when the owner goes.
class ScopedBstr {
 public:
  explicit ScopedBstr(BSTR text = nullptr) : text_(text) {}
  ~ScopedBstr() { SysFreeString(text_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// A VARIANT cleared when the owner goes.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&value_); }
  ~ScopedVariant() { VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() { return &value_; }

 private:
  VARIANT value_;
};

// The arguments of one call, side by side as DISPPARAMS takes them, cleared together.
class VariantArgs {
 public:
  explicit VariantArgs(size_t count) : values_(count) {
    for (VARIANT& v : values_) VariantInit(&v);
  }
  ~VariantArgs() {
    for (VARIANT& v : values_) VariantClear(&v);
  }
  VariantArgs(const VariantArgs&) = delete;
  VariantArgs& operator=(const VariantArgs&) = delete;
  VARIANT* data() { return values_.empty() ? nullptr : values_.data(); }
  VARIANT& operator[](size_t i) { return values_[i]; }
  size_t size() const { return values_.size(); }

 private:
  std::vector<VARIANT> values_;
};

// An EXCEPINFO whose texts are freed when the owner goes.
struct ScopedExcepInfo {
  EXCEPINFO info = {};
  ScopedExcepInfo() = default;
  ScopedExcepInfo(const ScopedExcepInfo&) = delete;
  ScopedExcepInfo& operator=(const ScopedExcepInfo&) = delete;
  ~ScopedExcepInfo() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
};

}  // namespace automation
