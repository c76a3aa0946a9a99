// For tests and benchmarks: what the shell keeps to itself, its windows by label,
// the toolkit objects behind them and the arguments of a call.
#pragma once

#include "shell/invoke.h"
#include "shell/shell.h"

#include <string_view>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace wenu_shell {

// The open window with this label, or null.
Window find_window(const App& app, std::string_view label);

// The argument object the call came with.
const CallArgs& call_args(const Invoke& call);

// The toolkit objects behind a window of this shell (null for other windows).
GtkWindow* gtk_window_of(const Window& window);
WebKitWebView* web_view_of(const Window& window);

}  // namespace wenu_shell
