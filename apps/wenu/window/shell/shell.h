// Our web-view application shell over GTK 3 and WebKitGTK 4.1: the application
// context, the builder, the application with its windows and event loop.
//
//   wenu_shell::Builder builder;
//   builder.manage(MyState{...}).invoke_handler(handler).setup(step);
//   auto context = wenu_shell::make_context(config, assets, icon);   // any thread
//   auto app = builder.build(std::move(*context));                  // main thread
//   (*app)->run();                                                  // never returns
//
// Pages load from wenu://localhost/ (the application origin) and call commands with
//   window.webkit.messageHandlers.wenu.postMessage({command: "name", args: {...}})
// which returns a promise of the JSON result, or rejects with an Error whose message
// is the error text.
#pragma once

#include "shell/assets.h"
#include "shell/invoke.h"

#include <brinn/result.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_shell {

inline constexpr std::string_view kScheme = "wenu";
inline constexpr std::string_view kOrigin = "wenu://localhost";

// Compiled-in configuration of the application.
struct AppConfig {
  std::string package_name;
  // Content security policy of every document; the script hash source is added.
  std::string csp;
  // Labels of the windows whose pages may call commands.
  std::vector<std::string> command_windows;
};

// The default window icon, decoded RGBA, row after row without padding.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const unsigned char> rgba;
};

// Everything the application is built from. Plain data: may be built on any thread.
struct Context {
  AppConfig config;
  const AssetTable* assets = nullptr;
  WindowIcon icon;
};

// Checks the parts and puts them together: the icon must be width * height * 4
// bytes, the asset table must hold at least one document, the policy must be set.
brinn::Result<Context> make_context(AppConfig config, const AssetTable& assets, WindowIcon icon);

// The policy sent with a document: the base policy with the script's hash source.
std::string document_policy(std::string_view base, std::string_view script_sha256);

// One window with its web view.
struct WindowSpec {
  std::string label;
  std::string url;  // relative to the application origin, e.g. "settings.html?view=history"
  std::string title;
  double width = 800;
  double height = 600;
  double min_width = 0;  // 0: no minimum
  double min_height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool visible = true;
  bool centered = false;
  // The page's background in the light and the dark theme (CSS colours), shown in the
  // desktop's theme wherever the page has not drawn yet. Empty: the web view's own.
  std::string light_background;
  std::string dark_background;
};

class App;
// Run once when the event loop starts; an error stops the process.
using SetupStep = std::function<brinn::Result<void>(App&)>;
// Runs on the main thread once the loop has ended, just before the process exits.
using ExitStep = std::function<void()>;

class Builder {
 public:
  // Registers the one value of type T; a second value of the same type is dropped.
  template <typename T>
  Builder& manage(T value) {
    states_.manage(std::move(value));
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupStep step);
  Builder& exit_step(ExitStep step);

  // Starts GTK (stopping the process when there is no display), registers the
  // application scheme, sets the default icon and starts following the desktop's
  // light or dark preference. Must run on the thread that will run the loop.
  brinn::Result<std::unique_ptr<App>> build(Context context);

 private:
  StateManager states_;
  CommandHandler handler_;
  SetupStep setup_;
  ExitStep exit_step_;
};

class App {
 public:
  struct Impl;
  explicit App(std::unique_ptr<Impl> impl);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Builds a window and starts loading its page. Labels are unique.
  brinn::Result<Window> build_window(const WindowSpec& spec);

  // Runs the set-up step (once; later calls do nothing).
  brinn::Result<void> run_setup();
  // Runs the set-up step from the loop, then the loop until the last window closes,
  // then the exit step, then exits the process.
  [[noreturn]] void run();

 private:
  friend Window find_window(const App& app, std::string_view label);
  // The open window with this label, or null.
  Window open_window(std::string_view label) const;

  std::unique_ptr<Impl> impl_;
};

}  // namespace wenu_shell
