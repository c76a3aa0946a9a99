// Owners of GLib, GTK and WebKit handles.
//
//   GObjectPtr<T>   one reference to a reference-counted handle: any GObject (the
//                   primary traits), and the non-GObject types specialised below.
//   GCharPtr        a string to be freed with g_free.
//   GErrorPtr       an error to be freed with g_error_free.
//
// adopt() takes over a reference the caller owns (a transfer-full return); ref() adds
// one of its own, sinking a floating one; out() serves a C out-parameter; release()
// hands the reference back to C (to a call that takes ownership).
#pragma once

#include <glib-object.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cassert>
#include <utility>

namespace wenu_shell {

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

template <>
struct GRefTraits<GBytes> {
  static GBytes* ref_sink(GBytes* p) { return g_bytes_ref(p); }
  static void unref(GBytes* p) { g_bytes_unref(p); }
  static bool floating(GBytes*) { return false; }
};

template <>
struct GRefTraits<GMainLoop> {
  static GMainLoop* ref_sink(GMainLoop* p) { return g_main_loop_ref(p); }
  static void unref(GMainLoop* p) { g_main_loop_unref(p); }
  static bool floating(GMainLoop*) { return false; }
};

template <>
struct GRefTraits<SoupMessageHeaders> {
  static SoupMessageHeaders* ref_sink(SoupMessageHeaders* p) { return soup_message_headers_ref(p); }
  static void unref(SoupMessageHeaders* p) { soup_message_headers_unref(p); }
  static bool floating(SoupMessageHeaders*) { return false; }
};

template <>
struct GRefTraits<WebKitScriptMessageReply> {
  static WebKitScriptMessageReply* ref_sink(WebKitScriptMessageReply* p) {
    return webkit_script_message_reply_ref(p);
  }
  static void unref(WebKitScriptMessageReply* p) { webkit_script_message_reply_unref(p); }
  static bool floating(WebKitScriptMessageReply*) { return false; }
};

template <>
struct GRefTraits<WebKitUserScript> {
  static WebKitUserScript* ref_sink(WebKitUserScript* p) { return webkit_user_script_ref(p); }
  static void unref(WebKitUserScript* p) { webkit_user_script_unref(p); }
  static bool floating(WebKitUserScript*) { return false; }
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

namespace detail {
inline void free_chars(char* p) {
  g_free(p);
}
}  // namespace detail

using GCharPtr = GUniquePtr<char, detail::free_chars>;
using GErrorPtr = GUniquePtr<GError, g_error_free>;

}  // namespace wenu_shell
