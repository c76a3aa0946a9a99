// Copying text to the desktop clipboard: the toolkit's clipboard in this process
// first, then the external programs wl-copy (Wayland), or xclip and xsel (X11).
#pragma once

#include <brinn/result.h>

#include <string_view>

namespace brinn {

// Puts text on the regular clipboard (never the primary selection). Uses the
// process-wide clipboard cache; call it on the thread that runs the GTK main loop.
// Without an open GTK display the external programs are used. Errors:
// "brinn-input: clipboard unavailable" when every way failed, or the system's text
// of a failed write to (or wait for) a started program, "<description> (os error N)".
Result<void> copy_text(std::string_view text);

// Call once at exit, on the main thread, after the main loop has ended. When this
// process still holds the clipboard text it set, hands it to the desktop's clipboard
// manager, or where none runs, to the first external program that takes it, so the
// text can still be pasted after the process is gone. Does nothing when another
// program has taken the clipboard since.
void keep_clipboard_after_exit();

}  // namespace brinn
