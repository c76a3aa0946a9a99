// The bare WebKitGTK window the window benchmarks compare with: the web settings the
// shell uses (hardware acceleration never), one page served from a custom scheme.
#pragma once

#include <webkit2/webkit2.h>

namespace wenu_bench {

struct BareWindow {
  GtkWidget* window = nullptr;  // titled "Wenu", 380 x 560
  WebKitWebView* view = nullptr;
};

// Builds the window and loads `page` (static text) from bare://localhost/. With
// `show_on_message` the window is shown once the page posts to the handler "r",
// otherwise at once. Needs GTK started.
BareWindow make_bare_window(const char* page, bool show_on_message, int width = 380,
                            int height = 560);

}  // namespace wenu_bench
