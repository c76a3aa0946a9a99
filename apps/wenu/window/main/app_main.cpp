/*
 * Starts the window application. It picks the start page and window size from the arguments, then
 * registers the application state, the command dispatcher, the window setup and an exit step with
 * the shell's builder. It builds the shell context on a separate thread with an 8 MiB stack, then
 * builds the app from that context and runs it. When the context cannot be made, the process exits
 * with 101; when the builder fails, app_main returns 1.
 */
#include "main/app_main.h"

#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "main/window_icon.h"
#include "main/window_setup.h"
#include "shell/shell.h"

#include <brinn/input.h>
#include <wenu_page_assets.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace wenu_main {

namespace {

constexpr std::size_t kContextStack = 8u << 20;  // 8 MiB

// Builds the application context on its own thread; exits with 101 when that fails.
void* context_thread(void* data) {
  // data points at build_context's optional, which outlives the thread because build_context joins
  // the thread before it reads the value.
  auto* out = static_cast<std::optional<wenu_shell::Context>*>(data);
  auto context = wenu_shell::make_context(app_config(), wenu_page::assets(), window_icon());
  if (!context) {
    std::fprintf(stderr, "wenu-window: creating the application context failed: %s\n",
                 context.error().c_str());
    // Exits the whole process from the worker thread, so the thread never returns with the
    // optional empty.
    std::exit(101);
  }
  *out = std::move(*context);
  return nullptr;
}

[[noreturn]] void stop(const char* what, int error) {
  std::fprintf(stderr, "%s: %s\n", what, std::strerror(error));
  std::exit(101);
}

wenu_shell::Context build_context() {
  std::optional<wenu_shell::Context> context;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  if (error == 0)
    error = pthread_create(&thread, &attributes, context_thread, &context);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    stop("unable to create thread with 8MiB stack", error);
  error = pthread_join(thread, nullptr);
  if (error != 0)
    stop("failed to join the context thread", error);
  // The optional is filled by now, because context_thread exits the process instead of returning
  // without a context.
  return std::move(*context);
}

}  // namespace

wenu_shell::AppConfig app_config() {
  wenu_shell::AppConfig config;
  config.package_name = "wenu-window";
  config.csp =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' "
      "data:";
  config.command_windows = {std::string(kWindowLabel)};
  return config;
}

wenu_window::AppState make_app_state() {
  return wenu_window::AppState{brinn::AppDirs::make("Wenu"),
                               brinn::Words::load("wenu", brinn::detect_language())};
}

StartChoice choose_start(std::span<const std::string_view> args) {
  auto has = [&](std::string_view option) {
    return std::find(args.begin(), args.end(), option) != args.end();
  };
  // "--welcome" is checked first, so it wins over "--history": "--history --welcome" opens the
  // welcome view at 460 by 590.
  if (has("--welcome"))
    return {"settings.html?view=welcome", 460, 590};
  if (has("--history"))
    return {"settings.html?view=history", 380, 560};
  return {"settings.html?view=settings", 380, 560};
}

StartChoice choose_start(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    // Null entries in argv are skipped.
    if (argv[i])
      args.emplace_back(argv[i]);
  }
  return choose_start(args);
}

int app_main(int argc, char** argv) {
  // A write to a closed pipe or socket fails with EPIPE instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  StartChoice choice = choose_start(argc, argv);

  wenu_shell::Builder builder;
  builder.manage(make_app_state());
  builder.invoke_handler(wenu_window::dispatch_command);
  builder.setup([choice](wenu_shell::App& app) { return setup_window(app, choice); });
  // A copied history entry must still paste once the window has gone.
  builder.exit_step([] { brinn::keep_clipboard_after_exit(); });

  // The context is built only after the builder is fully set up, just before build consumes it.
  wenu_shell::Context context = build_context();
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "wenu-window runs: %s\n", app.error().c_str());
    return 1;
  }
  (*app)->run();
}

}  // namespace wenu_main
