/*
 * Runs the program's window application inside a benchmark and records each command that the page
 * calls. The constructor installs a handler that dispatches every call as the program does and
 * counts it per command in a map that the handler shares. open builds a window, waits on those
 * counts for the page's ready call, then shows the window and waits until it is mapped.
 */
#include "program_window.h"

#include "bench_run.h"
#include "commands/dispatch.h"
#include "main/app_main.h"
#include "main/window_icon.h"
#include "main/window_setup.h"
#include "shell/testing/shell_testing.h"
#include "web_drive.h"

#include <gtk/gtk.h>
#include <wenu_page_assets.h>
#include <nlohmann/json.hpp>

namespace wenu_bench {

ProgramWindow::ProgramWindow() {
  wenu_shell::Builder builder;
  builder.manage(wenu_main::make_app_state());
  // The lambda captures the shared_ptr, not this, so the map lives as long as the handler does. A
  // command is recorded whether or not dispatch handled it.
  builder.invoke_handler([answers = answers_](wenu_shell::Invoke& call) {
    const std::string command = call.command();
    const std::string args = wenu_shell::call_args(call).json;
    const bool handled = wenu_window::dispatch_command(call);
    Answered& answered = (*answers)[command];
    ++answered.count;
    answered.args = args;
    return handled;
  });
  auto context = wenu_shell::make_context(wenu_main::app_config(), wenu_page::assets(),
                                          wenu_main::window_icon());
  if (!context)
    fail("context: " + context.error());
  auto built = builder.build(std::move(*context));
  if (!built)
    fail("app: " + built.error());
  app_ = std::move(*built);
}

WebKitWebView* ProgramWindow::open(std::string_view arg) {
  close();
  // The count is taken before the build, so only a new ready call ends the wait.
  const int before = answered("ready").count;
  const std::string_view args[] = {arg};
  if (!wenu_main::setup_window(*app_, wenu_main::choose_start(args)))
    fail("cannot build the window");
  if (!run_until([&] { return answered("ready").count > before; }))
    fail("the page never reported ready");
  auto window = wenu_shell::find_window(*app_, wenu_main::kWindowLabel);
  GtkWidget* top = GTK_WIDGET(wenu_shell::gtk_window_of(window));
  gtk_widget_show(top);
  if (!run_until([&] { return gtk_widget_get_mapped(top) != FALSE; }))
    fail("the window never mapped");
  return wenu_shell::web_view_of(window);
}

void ProgramWindow::close() {
  if (auto open = wenu_shell::find_window(*app_, wenu_main::kWindowLabel)) {
    (void)open->close();
    // Waits until the window is gone from the app, so a later open cannot find the old one.
    run_until([&] { return wenu_shell::find_window(*app_, wenu_main::kWindowLabel) == nullptr; });
  }
}

Answered ProgramWindow::answered(const std::string& command) const {
  const auto found = answers_->find(command);
  // A command never answered gives a zero count and empty arguments.
  return found == answers_->end() ? Answered{} : found->second;
}

std::string page_style(WebKitWebView* view) {
  const std::string style =
      eval_async(view,
                 "const link = document.querySelector('link[rel=stylesheet]');\n"
                 "const answer = await fetch(link.href);\n"
                 "if (!answer.ok) throw new Error(`${link.href}: ${answer.status}`);\n"
                 "return await answer.text();");
  // A result that does not begin with a quote is not a JSON string, so it fails with that text
  // shown.
  if (style.empty() || style[0] != '"')
    fail("no style sheet: " + style);
  return nlohmann::json::parse(style).get<std::string>();
}

}  // namespace wenu_bench
