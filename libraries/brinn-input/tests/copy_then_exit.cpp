// Test helper: copies its first argument with the process clipboard, prints
// "copied", waits for a line on stdin when the second argument is "wait", then
// hands the clipboard off for after the exit and ends.
#include <brinn/input.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2)
    return 64;
  if (!gtk_init_check(nullptr, nullptr))
    return 65;
  brinn::Result<void> copied = brinn::copy_text(argv[1]);
  if (!copied) {
    std::fprintf(stderr, "%s\n", copied.error().c_str());
    return 66;
  }
  std::puts("copied");
  std::fflush(stdout);
  if (argc > 2 && std::string(argv[2]) == "wait") {
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
      return 67;
  }
  brinn::keep_clipboard_after_exit();
  return 0;
}
