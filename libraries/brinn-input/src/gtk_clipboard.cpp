// The in-process clipboard over GTK 3: the CLIPBOARD selection of the default display.
#include <brinn/glib_ptr.h>
#include <brinn/input_testing.h>
#include <gtk/gtk.h>

#include <climits>

namespace brinn {
namespace {

// The content this process put on the clipboard, owned by GTK from the set until
// its clear callback; `live` tells the setter whether it is still there.
struct Held {
  std::string text;
  std::shared_ptr<bool> live;
};

void serve_text(GtkClipboard*, GtkSelectionData* data, guint, gpointer user) {
  const auto* held = static_cast<const Held*>(user);
  gtk_selection_data_set_text(data, held->text.data(), static_cast<gint>(held->text.size()));
}

void clear_text(GtkClipboard*, gpointer user) {
  auto* held = static_cast<Held*>(user);
  *held->live = false;
  delete held;
}

// GTK must only be used from the thread that runs (or may run) the default main loop.
bool on_main_context() {
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context))
    return false;
  g_main_context_release(context);
  return true;
}

class GtkTargets {
 public:
  GtkTargets() : list_(gtk_target_list_new(nullptr, 0)) {
    gtk_target_list_add_text_targets(list_, 0);
    table_ = gtk_target_table_new_from_list(list_, &count_);
  }
  ~GtkTargets() {
    gtk_target_table_free(table_, count_);
    gtk_target_list_unref(list_);
  }
  GtkTargets(const GtkTargets&) = delete;
  GtkTargets& operator=(const GtkTargets&) = delete;
  const GtkTargetEntry* table() const { return table_; }
  guint count() const { return static_cast<guint>(count_); }

 private:
  GtkTargetList* list_;
  GtkTargetEntry* table_ = nullptr;
  gint count_ = 0;
};

class GtkInProcessClipboard final : public InProcessClipboard {
 public:
  GtkInProcessClipboard(GdkDisplay* display, GtkClipboard* clipboard)
      : display_(GObjectPtr<GdkDisplay>::ref(display)), clipboard_(clipboard) {}
  GtkInProcessClipboard(const GtkInProcessClipboard&) = delete;
  GtkInProcessClipboard& operator=(const GtkInProcessClipboard&) = delete;

  Result<void> set_text(std::string_view text) override {
    if (!on_main_context())
      return fail("clipboard used off the main thread");
    if (gdk_display_is_closed(display_.get()))
      return fail("display closed");
    if (text.size() > static_cast<std::size_t>(INT_MAX))
      return fail("text too long");
    GtkTargets targets;
    auto* held = new Held{std::string(text), std::make_shared<bool>(true)};
    if (!gtk_clipboard_set_with_data(clipboard_, targets.table(), targets.count(), serve_text,
                                     clear_text, held)) {
      delete held;
      return fail("clipboard not taken");
    }
    held_ = held;
    live_ = held->live;
    return {};
  }

  std::optional<std::string> held_text() const override {
    if (!live_ || !*live_ || !on_main_context() || gdk_display_is_closed(display_.get())) {
      return std::nullopt;
    }
    // Asks the display server, so a taking-over that is still unread in our event
    // queue counts too.
    if (!gdk_selection_owner_get_for_display(display_.get(), GDK_SELECTION_CLIPBOARD)) {
      return std::nullopt;
    }
    return held_->text;
  }

  bool store_with_manager() override {
    if (!held_text() || !gdk_display_supports_clipboard_persistence(display_.get()))
      return false;
    gtk_clipboard_set_can_store(clipboard_, nullptr, 0);
    gtk_clipboard_store(clipboard_);
    return true;
  }

 private:
  GObjectPtr<GdkDisplay> display_;
  GtkClipboard* clipboard_;  // owned by GTK, one per display and selection
  Held* held_ = nullptr;     // valid while *live_
  std::shared_ptr<bool> live_;
};

}  // namespace

ClipboardFactory gtk_clipboard_factory() {
  return []() -> Result<std::unique_ptr<InProcessClipboard>> {
    if (!on_main_context())
      return fail("clipboard used off the main thread");
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
      return fail("no display");
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (!clipboard)
      return fail("no clipboard");
    return std::unique_ptr<InProcessClipboard>(
        std::make_unique<GtkInProcessClipboard>(display, clipboard));
  };
}

}  // namespace brinn
