// Owners of GLib handles, for every library and program built on GLib.
//
//   GObjectPtr<T>   one reference to a reference-counted handle: any GObject (the
//                   primary traits), and the non-GObject types specialised below;
//                   a library adds GRefTraits specialisations for its own types.
//   GMallocPtr<T>   memory to be freed with g_free; GCharPtr, a string.
//   GStrvPtr        a NULL-terminated string array to be freed with g_strfreev.
//   GErrorPtr       an error to be freed with g_error_free.
//
// adopt() takes over a reference the caller owns (a transfer-full return); ref() adds
// one of its own, sinking a floating one; out() serves a C out-parameter; release()
// hands the reference back to C (to a call that takes ownership).
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <cassert>
#include <utility>

namespace brinn {

// How one handle type is referenced and released. The primary form is for GObjects
// (GObject's own checks warn when given anything else).
template <typename T>
struct GRefTraits {
  static T* ref_sink(T* p) { return static_cast<T*>(g_object_ref_sink(p)); }
  static void unref(T* p) { g_object_unref(p); }
  static bool floating(T* p) { return g_object_is_floating(p); }
};

template <>
struct GRefTraits<GVariant> {
  static GVariant* ref_sink(GVariant* p) { return g_variant_ref_sink(p); }
  static void unref(GVariant* p) { g_variant_unref(p); }
  static bool floating(GVariant* p) { return g_variant_is_floating(p); }
};

// The traits of a type that is never floating, from its ref and unref functions.
template <typename T, T* (*Ref)(T*), void (*Unref)(T*)>
struct GPlainRefTraits {
  static T* ref_sink(T* p) { return Ref(p); }
  static void unref(T* p) { Unref(p); }
  static bool floating(T*) { return false; }
};

template <>
struct GRefTraits<GBytes> : GPlainRefTraits<GBytes, g_bytes_ref, g_bytes_unref> {};
template <>
struct GRefTraits<GMainLoop> : GPlainRefTraits<GMainLoop, g_main_loop_ref, g_main_loop_unref> {};

// The traits of a C++ object made in a GLib reference-counted box (g_rc_box_alloc0,
// then placement new) and destroyed with the last reference. A type opts in with
//   template <> struct brinn::GRefTraits<T> : brinn::GRcBoxTraits {};
struct GRcBoxTraits {
  template <typename T>
  static T* ref_sink(T* p) {
    return static_cast<T*>(g_rc_box_acquire(p));
  }
  template <typename T>
  static void unref(T* p) {
    g_rc_box_release_full(p, [](gpointer box) { static_cast<T*>(box)->~T(); });
  }
  template <typename T>
  static bool floating(T*) {
    return false;
  }
};

template <typename T>
class GObjectPtr {
  using Traits = GRefTraits<T>;

 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns. A floating reference is nobody's yet:
  // take it with ref().
  static GObjectPtr adopt(T* p) {
    assert(!p || !Traits::floating(p));
    GObjectPtr owner;
    owner.p_ = p;
    return owner;
  }
  // Adds a reference of its own, sinking a floating one.
  static GObjectPtr ref(T* p) {
    GObjectPtr owner;
    if (p)
      owner.p_ = Traits::ref_sink(p);
    return owner;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (p_)
      Traits::unref(std::exchange(p_, nullptr));
  }
  // Drops what is held and lends the slot to a C call that stores a reference in it.
  T** out() {
    reset();
    return &p_;
  }
  // Hands the reference back to the caller.
  T* release() { return std::exchange(p_, nullptr); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Sole owner of a handle freed by Free.
template <typename T, void (*Free)(T*)>
class GUniquePtr {
 public:
  GUniquePtr() = default;
  // Takes over p (a transfer-full return).
  explicit GUniquePtr(T* p) : p_(p) {}
  GUniquePtr(const GUniquePtr&) = delete;
  GUniquePtr& operator=(const GUniquePtr&) = delete;
  GUniquePtr(GUniquePtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  GUniquePtr& operator=(GUniquePtr&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~GUniquePtr() { reset(); }

  void reset() {
    if (p_)
      Free(std::exchange(p_, nullptr));
  }
  // Drops what is held and lends the slot to a C out-parameter.
  T** out() {
    reset();
    return &p_;
  }
  T* release() { return std::exchange(p_, nullptr); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

namespace glib_detail {
template <typename T>
void free_memory(T* p) {
  g_free(p);
}
}  // namespace glib_detail

// Memory GLib hands over to be freed with g_free.
template <typename T>
using GMallocPtr = GUniquePtr<T, glib_detail::free_memory<T>>;
using GCharPtr = GMallocPtr<char>;
using GStrvPtr = GUniquePtr<char*, g_strfreev>;
using GErrorPtr = GUniquePtr<GError, g_error_free>;

}  // namespace brinn
