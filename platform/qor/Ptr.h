// Counted objects and the counted pointer that keeps them alive.
//
// Every framework object derives from Qor::PtrInterface, which holds its reference count.
// Qor::Ptr<T> takes a reference on construction and drops it on destruction; the object is
// destroyed when the last reference goes, unless it has been marked non-destructing (type
// objects and other process-lifetime singletons).
//
//   Qor::Ptr<Led::Set> set = new Led::Set("system");   // count 1
//   Qor::Ptr<Led::Set const> view = set;                // count 2, read-only view
//   auto narrowed = Qor::ptrCast<Led::Set>(anything);   // null when `anything` is not a set
//
// Contract:
// - A raw pointer means "not owned" (a back pointer); a Ptr means "keeps alive".
// - Counts change atomically only while the thread-safe-pointer switch is on
//   (Qor::threadSafePtrIs); the agent runs on one thread and leaves it off.
// - Debug builds assert on count underflow and on destroying an object that is still
//   referenced.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Qor {

class QorType;

// Whether reference counts change with atomic read-modify-write operations.
bool threadSafePtr();
void threadSafePtrIs(bool on);

namespace detail {
extern bool threadSafePtr_;
}

// A reference count, atomic while the thread-safe-pointer switch is on: the count of every
// counted object, virtual (PtrInterface) or not (a collection's value entries).
class RefCount {
 public:
  RefCount() = default;
  RefCount(RefCount const&) {}  // a copy is a new object
  RefCount& operator=(RefCount const&) { return *this; }

  std::uint32_t value() const { return n_.load(std::memory_order_relaxed); }
  void take() const {
    if (detail::threadSafePtr_) {
      n_.fetch_add(1, std::memory_order_relaxed);
    } else {
      n_.store(n_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
  }
  // Drops one; whether that was the last.
  bool drop() const {
    std::uint32_t before;
    if (detail::threadSafePtr_) {
      before = n_.fetch_sub(1, std::memory_order_acq_rel);
    } else {
      before = n_.load(std::memory_order_relaxed);
      n_.store(before - 1, std::memory_order_relaxed);
    }
    assert(before != 0 && "Qor::PtrInterface: reference count underflow");
    return before == 1;
  }

 private:
  mutable std::atomic<std::uint32_t> n_{0};
};

class PtrInterface {
 public:
  PtrInterface() = default;
  PtrInterface(PtrInterface const&) {}
  PtrInterface& operator=(PtrInterface const&) { return *this; }

  std::uint32_t references() const { return references_.value(); }

  void newRef() const { references_.take(); }

  void deleteRef() const {
    if (references_.drop()) const_cast<PtrInterface*>(this)->zeroReferencesIs(true);
  }

  bool isNondestructing() const { return isNondestructing_; }
  // A non-destructing object survives its last reference (process-lifetime singletons).
  virtual void isNondestructingIs(bool b) { isNondestructing_ = b; }

  // Called when the count reaches zero (true): destroys the object unless it is
  // non-destructing. Derived types may audit, then forward here.
  virtual void zeroReferencesIs(bool zero) {
    if (zero && !isNondestructing_) delete this;
  }

  // The object's registered type; null for types that registered none.
  virtual QorType* fwkType() const { return nullptr; }

 protected:
  virtual ~PtrInterface() {
    assert(references_.value() == 0 &&
           "Qor::PtrInterface: destroying an object that is still referenced");
  }

 private:
  RefCount references_;
  bool isNondestructing_ = false;
};

template <class T>
class Ptr {
 public:
  using element_type = T;

  Ptr() noexcept = default;
  Ptr(std::nullptr_t) noexcept {}
  Ptr(T* p) noexcept : p_(p) { acquire(); }
  Ptr(Ptr const& o) noexcept : p_(o.p_) { acquire(); }
  Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(Ptr<U> const& o) noexcept : p_(o.ptr()) {
    acquire();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(Ptr<U>&& o) noexcept : p_(o.release()) {}
  ~Ptr() { releaseRef(); }

  // Copy and swap: assigning a pointer to itself takes and drops one reference.
  Ptr& operator=(Ptr const& o) noexcept {  // NOLINT(bugprone-unhandled-self-assignment)
    Ptr(o).swap(*this);
    return *this;
  }
  Ptr& operator=(Ptr&& o) noexcept {
    Ptr(std::move(o)).swap(*this);
    return *this;
  }
  Ptr& operator=(T* p) noexcept {
    Ptr(p).swap(*this);
    return *this;
  }
  Ptr& operator=(std::nullptr_t) noexcept {
    Ptr().swap(*this);
    return *this;
  }

  T* ptr() const noexcept { return p_; }
  T* operator->() const noexcept {
    assert(p_ && "Qor::Ptr: dereferencing null");
    return p_;
  }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Gives up the reference without dropping it; the caller owns it now.
  T* release() noexcept { return std::exchange(p_, nullptr); }
  void swap(Ptr& o) noexcept { std::swap(p_, o.p_); }

  template <class U>
  bool operator==(Ptr<U> const& o) const noexcept {
    return p_ == o.ptr();
  }
  template <class U>
  bool operator==(U* o) const noexcept {
    return p_ == o;
  }
  bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }

 private:
  void acquire() const noexcept {
    if (p_) p_->newRef();
  }
  void releaseRef() noexcept {
    if (p_) std::exchange(p_, nullptr)->deleteRef();
  }

  T* p_ = nullptr;
};

// Narrowing cast: the object as a T, or null when it is not one.
template <class T, class U>
Ptr<T> ptrCast(Ptr<U> const& p) {
  return Ptr<T>(dynamic_cast<T*>(p.ptr()));
}

// Removes constness; for the platform side that owns a writable object seen through a
// read-only pointer.
template <class T>
Ptr<T> constPtrCast(Ptr<T const> const& p) {
  return Ptr<T>(const_cast<T*>(p.ptr()));
}

}  // namespace Qor
