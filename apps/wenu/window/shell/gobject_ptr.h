// Owner of one GObject reference.
#pragma once

#include <glib-object.h>

#include <utility>

namespace wenu_shell {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a transfer-full return).
  static GObjectPtr adopt(T* object) {
    GObjectPtr p;
    p.object_ = object;
    return p;
  }
  // Adds a reference of its own, sinking a floating one.
  static GObjectPtr ref(T* object) {
    GObjectPtr p;
    if (object)
      p.object_ = static_cast<T*>(g_object_ref_sink(object));
    return p;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (object_)
      g_object_unref(std::exchange(object_, nullptr));
  }
  // Hands the reference back to the caller.
  T* release() { return std::exchange(object_, nullptr); }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace wenu_shell
