// Ref<T>: a counted handle of a run-time object (xb::Object and its kin). The count
// lives in the object itself and is a plain integer, not an atomic one: an object and
// every handle of it are used from one thread at a time (the run time's values are not
// thread-safe either). An export hands out a handle for nearly every member use, and
// an atomic count costs a locked instruction at each copy and release.
//   - Ref<T>(p) shares p: one more use (an object made with new starts with none);
//     MakeRef<T>(args...) makes one and takes its first use.
//   - The object is deleted when its last handle goes (T::Release).
//   - A handle converts to a handle of a base class; StaticCast goes the other way.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace xb {

template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& o) noexcept : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& o) noexcept : p_(static_cast<T*>(o.release())) {}
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept { Ref().swap(*this); }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }
  // Gives up the handle's use without releasing it, for a holder that counts it itself;
  // Adopt takes such a use over again.
  T* release() noexcept { return std::exchange(p_, nullptr); }
  static Ref Adopt(T* p) noexcept { return Ref(p, AdoptTag{}); }
  // The handles of the object (of its owner, for a part of another object).
  size_t use_count() const noexcept { return p_ ? p_->UseCount() : 0; }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  template <class U>
  friend class Ref;
  struct AdoptTag {};
  Ref(T* p, AdoptTag) noexcept : p_(p) {}  // takes over a use already counted

  T* p_ = nullptr;
};

template <class T, class... A>
Ref<T> MakeRef(A&&... args) {
  return Ref<T>(new T(std::forward<A>(args)...));
}

// The handle as one of a derived class the object is known to be; moved, it keeps its
// use instead of counting another.
template <class To, class From>
Ref<To> StaticCast(Ref<From>&& from) noexcept {
  return Ref<To>::Adopt(static_cast<To*>(from.release()));
}
template <class To, class From>
Ref<To> StaticCast(const Ref<From>& from) noexcept {
  return Ref<To>(static_cast<To*>(from.get()));
}

}  // namespace xb
