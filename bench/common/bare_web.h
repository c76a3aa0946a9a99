// The bare WebKitGTK window the window benchmarks compare with: the web settings the
// shell uses (hardware acceleration never), one page served from a custom scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace wenu_bench {

struct BareWindow {
  GtkWidget* window = nullptr;  // titled "Wenu", 380 x 560
  WebKitWebView* view = nullptr;
};

// Answers what the page posts to the handler "q" (its JSON text) with a JSON text.
using BareAnswer = std::function<std::string(const std::string& message)>;

// Builds the window and loads `page` (static text) from bare://localhost/. With
// `show_on_message` the window is shown once the page posts to the handler "r",
// otherwise at once. With `answer` (which must outlive the window) the page's posts
// to "q" are answered by it, their promise settling with its value. Needs GTK started.
BareWindow make_bare_window(const char* page, bool show_on_message, int width = 380,
                            int height = 560, const BareAnswer* answer = nullptr);

}  // namespace wenu_bench
