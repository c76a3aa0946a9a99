// Helpers for tests that drive real windows: the main loop, scripts in the page,
// and small asset tables of a test's own.
#pragma once

#include "main/app_main.h"
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wenu_test {

// True when a display can be opened (window tests skip otherwise).
bool have_display();

// Iterates the main loop until done() holds or seconds pass; returns done().
bool spin_until(const std::function<bool()>& done, double seconds = 20);
// Iterates the main loop for the given time.
void spin_for(double seconds);

// Runs body as an async function in the page and returns the JSON text of its
// result, or "error: <message>" when it throws.
std::string run_js(WebKitWebView* view, const std::string& body);

// run_js for a body that returns a string: the string itself.
std::string run_js_text(WebKitWebView* view, const std::string& body);

// The background the web view paints where the page has not drawn, and the one the
// window system fills the window with: "#rrggbb" each ("none" when it has none).
std::string view_background(WebKitWebView* view);
std::string window_background(GtkWidget* window);

// Waits until the page has loaded (its URI is set and loading is done).
bool wait_loaded(WebKitWebView* view);

// An asset table owned by the test: brotli-compressed at construction.
class TestAssets {
 public:
  struct Source {
    std::string key;
    std::string content_type;
    std::string bytes;
  };
  TestAssets(std::vector<Source> sources, std::string script_sha256 = {});
  const wenu_shell::AssetTable& table() const { return table_; }

 private:
  std::vector<Source> sources_;
  std::vector<std::string> stored_;
  std::vector<wenu_shell::Asset> assets_;
  std::string hash_;
  wenu_shell::AssetTable table_;
};

// The program's builder for this start choice: its application state (English) and
// its window set-up.
wenu_shell::Builder program_builder(const wenu_main::StartChoice& choice);

// Builds an application from the program's own configuration and icon, for the
// given assets and handler.
std::unique_ptr<wenu_shell::App> make_app(const wenu_shell::AssetTable& assets,
                                          wenu_shell::CommandHandler handler,
                                          wenu_shell::Builder builder = {});

// Base64 of the SHA-256 of data.
std::string sha256_base64(const std::string& data);

}  // namespace wenu_test
