// The clipboard cache: one in-process object behind a lock, and the copy and
// exit hand-off that go through it.
#include <brinn/input_testing.h>

namespace brinn {
namespace {

std::unique_ptr<InProcessClipboard> make_object(const ClipboardFactory& make) {
  try {
    auto made = make();
    if (!made)
      return nullptr;
    return std::move(made.value());
  } catch (...) {
    return nullptr;
  }
}

bool set_on(InProcessClipboard& object, std::string_view text) {
  try {
    return object.set_text(text).ok();
  } catch (...) {
    return false;
  }
}

}  // namespace

ClipboardCache::ClipboardCache(ClipboardFactory make) : make_(std::move(make)) {}

bool ClipboardCache::set_text(std::string_view text) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!object_) {
    object_ = make_object(make_);
    if (!object_)
      return false;
  }
  if (set_on(*object_, text))
    return true;
  // A fresh object replaces the one that failed (the old one goes after the new
  // one exists); when none can be made the cache is left empty.
  object_ = make_object(make_);
  return object_ && set_on(*object_, text);
}

bool ClipboardCache::has_object() {
  std::lock_guard<std::mutex> hold(lock_);
  return object_ != nullptr;
}

std::optional<std::string> ClipboardCache::held_text() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!object_)
    return std::nullopt;
  try {
    return object_->held_text();
  } catch (...) {
    return std::nullopt;
  }
}

bool ClipboardCache::store_with_manager() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!object_)
    return false;
  try {
    return object_->store_with_manager();
  } catch (...) {
    return false;
  }
}

Result<void> copy_text(ClipboardCache& cache, std::string_view text) {
  if (cache.set_text(text))
    return {};
  return copy_with_programs(text);
}

void keep_clipboard_after_exit(ClipboardCache& cache) {
  std::optional<std::string> held = cache.held_text();
  if (!held)
    return;
  if (cache.store_with_manager())
    return;
  (void)copy_with_programs(*held);
}

}  // namespace brinn
