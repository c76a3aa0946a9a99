// The parts of copy_text that tests drive directly: the in-process clipboard
// behind an interface, the cache over it, and the external programs on their own.
#pragma once

#include <brinn/input.h>
#include <brinn/result.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brinn {

// One in-process clipboard object (the real one wraps GTK's clipboard).
class InProcessClipboard {
 public:
  virtual ~InProcessClipboard() = default;
  // Sets a plain text on the regular clipboard without waiting for any reader.
  virtual Result<void> set_text(std::string_view text) = 0;
  // The text this process set and still holds, or nothing when another program
  // has taken the clipboard since (or nothing was set).
  virtual std::optional<std::string> held_text() const { return std::nullopt; }
  // Hands the held text to a running clipboard manager; false when none takes it.
  virtual bool store_with_manager() { return false; }
};

// Creates an in-process clipboard object, or an error text when none can be had.
using ClipboardFactory = std::function<Result<std::unique_ptr<InProcessClipboard>>()>;

// The factory of the real clipboard: GTK's CLIPBOARD selection on the default
// display. Fails when no display is open or when called off the main thread.
ClipboardFactory gtk_clipboard_factory();

// A lock guarding an optional clipboard object, created on first use, replaced
// once after a failed set. copy_text uses one process-wide cache over the GTK factory.
class ClipboardCache {
 public:
  explicit ClipboardCache(ClipboardFactory make);
  ClipboardCache(const ClipboardCache&) = delete;
  ClipboardCache& operator=(const ClipboardCache&) = delete;

  // True when an in-process object took the text. Failures are not reported.
  bool set_text(std::string_view text);
  // Whether an object is cached now.
  bool has_object();
  // The text the cached object still holds (see InProcessClipboard::held_text).
  std::optional<std::string> held_text();
  // Asks the cached object to hand its text to a clipboard manager.
  bool store_with_manager();

 private:
  std::mutex lock_;
  ClipboardFactory make_;
  std::unique_ptr<InProcessClipboard> object_;
};

// copy_text over a given cache: the cache first, then the external programs.
Result<void> copy_text(ClipboardCache& cache, std::string_view text);

// The clipboard programs read their input and then leave a background copy to
// serve the clipboard: one that neither takes its text nor ends within this time
// hangs.
inline constexpr std::chrono::seconds kProgramBound{5};

// Only the external programs, chosen by WAYLAND_DISPLAY (set and not empty: wl-copy;
// otherwise xclip, then xsel), each started through the search path in a process
// group of its own. A program that neither takes the text nor ends within
// kProgramBound, or that refuses its input, is killed with its whole group and
// counts as failed; one that exits 0 is left its background copy.
Result<void> copy_with_programs(std::string_view text);

// keep_clipboard_after_exit over a given cache.
void keep_clipboard_after_exit(ClipboardCache& cache);

}  // namespace brinn
