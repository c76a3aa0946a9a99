// The process-wide clipboard cache over GTK.
#include <brinn/input_testing.h>

namespace brinn {
namespace {

ClipboardCache& process_cache() {
  static ClipboardCache cache(gtk_clipboard_factory());
  return cache;
}

}  // namespace

Result<void> copy_text(std::string_view text) {
  return copy_text(process_cache(), text);
}

void keep_clipboard_after_exit() {
  keep_clipboard_after_exit(process_cache());
}

}  // namespace brinn
