// A keystroke in the history view's search field, end to end: in the program's own
// window (built as the program builds it, over private directories, with the test
// engine on the real socket), the field's value is set and an input event sent; the
// time runs until the list has changed and the next frame is drawn. The bare page
// does the same in a plain WebKitGTK view (the same web settings), filtering 100
// cards held in its own script, the very entries the command answered. In turns, at
// 10,000, 100,000 and 1,000,000 dictations filled as the engine fills them.
//
//   build/dev/bin/wenu-bench-keystroke [--rounds=N] [--sizes=...]
//                                      (needs a display and a session bus)
#include "bare_web.h"
#include "bench_dirs.h"
#include "bench_run.h"
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "history_fill.h"
#include "main/app_main.h"
#include "main/window_icon.h"
#include "main/window_setup.h"
#include "shell/shell.h"

#include <brinn/glib_ptr.h>
#include "shell/testing/shell_testing.h"
#include "tests/support/test_engine.h"

#include <gtk/gtk.h>
#include <sqlite3.h>
#include <webkit2/webkit2.h>
#include <wenu_page_assets.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace wenu_bench;

template <typename Done>
bool run_until(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto until = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > until)
      return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(500);
  }
  return true;
}

struct Eval {
  bool done = false;
  std::string result;
};

void eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* eval = static_cast<Eval*>(data);
  brinn::GErrorPtr error;
  auto value =
      brinn::GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
          WEBKIT_WEB_VIEW(source), result, error.out()));
  if (error) {
    eval->result = std::string("error: ") + error->message;
  } else {
    brinn::GCharPtr json(jsc_value_to_json(value.get(), 0));
    eval->result = json ? json.get() : "null";
  }
  eval->done = true;
}

// Runs the body of an async function in the page; its result as JSON.
std::string eval_async(WebKitWebView* view, const std::string& body) {
  Eval eval;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, eval_done, &eval);
  if (!run_until([&] { return eval.done; }))
    fail("the page did not answer");
  return eval.result;
}

// Types `query` into the field and waits for the list to change and a frame to pass;
// the time in milliseconds from the call to the page's answer.
double keystroke(WebKitWebView* view, std::string_view input, std::string_view list,
                 const std::string& query) {
  const std::string body =
      "const input = document.querySelector('" + std::string(input) +
      "');\n"
      "const list = document.querySelector('" +
      std::string(list) +
      "');\n"
      "const changed = new Promise((done) => {\n"
      "  const watch = new MutationObserver(() => { watch.disconnect(); done(); });\n"
      "  watch.observe(list, { childList: true });\n"
      "});\n"
      "input.value = " +
      nlohmann::json(query).dump() +
      ";\n"
      "input.dispatchEvent(new Event('input', { bubbles: true }));\n"
      "await changed;\n"
      "await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));\n"
      "return true;";
  const auto start = Clock::now();
  const std::string result = eval_async(view, body);
  const double ms = ms_since(start);
  if (result != "true")
    fail("keystroke: " + result);
  return ms;
}

// --- the bare page ---------------------------------------------------------------

constexpr const char kBarePage[] = R"(<!doctype html>
<meta charset="utf-8">
<style>body{font:14px sans-serif;margin:8px}.card{padding:8px;border-bottom:1px solid #ddd}
.meta{color:#777;font-size:12px;display:flex;justify-content:space-between}</style>
<input class="search" type="search"><div class="list"></div>
<script>
window.items = [];
const input = document.querySelector(".search");
const list = document.querySelector(".list");
function card(item) {
  const el = document.createElement("div");
  el.className = "card";
  const text = document.createElement("div");
  text.textContent = item.text;
  const meta = document.createElement("div");
  meta.className = "meta";
  const app = document.createElement("span");
  app.textContent = item.app ?? "";
  const when = document.createElement("span");
  when.textContent = item.when;
  meta.append(app, when);
  el.append(text, meta);
  return el;
}
input.addEventListener("input", () => {
  const words = input.value.toLowerCase().split(/\s+/).filter(Boolean);
  const shown = window.items.filter((item) => {
    const text = (item.text + " " + (item.app ?? "")).toLowerCase();
    return words.every((word) => text.includes(word));
  });
  list.replaceChildren(...shown.map(card));
});
</script>)";

WebKitWebView* bare_view() {
  const BareWindow bare = make_bare_window(kBarePage, false);
  gtk_window_move(GTK_WINDOW(bare.window), 0, 0);
  if (!run_until([&] { return !webkit_web_view_is_loading(bare.view); }))
    fail("the bare page did not load");
  return bare.view;
}

// --- the program's window ----------------------------------------------------------

struct Program {
  std::unique_ptr<wenu_shell::App> app;
  int ready = 0;
};

WebKitWebView* open_history(Program& program) {
  if (auto open = wenu_shell::find_window(*program.app, wenu_main::kWindowLabel)) {
    (void)open->close();
    run_until(
        [&] { return wenu_shell::find_window(*program.app, wenu_main::kWindowLabel) == nullptr; });
  }
  const int before = program.ready;
  const std::string_view args[] = {"--history"};
  if (!wenu_main::setup_window(*program.app, wenu_main::choose_start(args)))
    fail("cannot build the window");
  if (!run_until([&] { return program.ready > before; }))
    fail("the page never reported ready");
  auto window = wenu_shell::find_window(*program.app, wenu_main::kWindowLabel);
  GtkWidget* top = GTK_WIDGET(wenu_shell::gtk_window_of(window));
  gtk_widget_show(top);
  run_until([&] { return gtk_widget_get_mapped(top) != FALSE; });
  return wenu_shell::web_view_of(window);
}

// The history command's answer for `query`, called as the page calls it.
std::string history_answer(const wenu_shell::StateManager& states, const std::string& query) {
  std::string answer;
  wenu_shell::Invoke call("history",
                          wenu_shell::CallArgs{nlohmann::json({{"query", query}}).dump(), false},
                          &states, nullptr, [&](bool, std::string payload) { answer = payload; });
  wenu_window::dispatch_command(call);
  return answer;
}

int run(int argc, char** argv) {
  const Options options = parse_options(argc, argv, 0, {10000, 100000, 1000000});
  PrivateDirs dirs;
  const brinn::AppDirs app_dirs = brinn::AppDirs::make("Wenu");
  for (const std::string& dir : {app_dirs.data, app_dirs.config, app_dirs.state, app_dirs.runtime})
    std::filesystem::create_directories(dir);
  auto engine = wenu_test::TestEngine::start(app_dirs.runtime + "/wenu.sock");
  if (!engine)
    fail("test engine: " + engine.error());

  wenu_shell::StateManager states;
  states.manage(wenu_window::AppState{app_dirs, brinn::Words::load("wenu", "en")});
  Program program;
  wenu_shell::Builder builder;
  builder.manage(wenu_window::AppState{app_dirs, brinn::Words::load("wenu", "en")});
  builder.invoke_handler([&program](wenu_shell::Invoke& call) {
    if (call.command() == "ready")
      ++program.ready;
    return wenu_window::dispatch_command(call);
  });
  auto context = wenu_shell::make_context(wenu_main::app_config(), wenu_page::assets(),
                                          wenu_main::window_icon());
  if (!context)
    fail("context: " + context.error());
  auto built = builder.build(std::move(*context));
  if (!built)
    fail("app: " + built.error());
  program.app = std::move(*built);
  WebKitWebView* bare = bare_view();

  const Vocabulary words = make_vocabulary(1);
  const Searches picks = pick_searches(words);
  const std::vector<std::pair<const char*, std::string>> searches = {
      {"one-letter prefix", picks.one_letter}, {"common word", picks.common_word},
      {"rare word", picks.rare_word},          {"common CJK word", picks.common_cjk},
      {"rare CJK word", picks.rare_cjk},
  };
  std::printf(
      "a keystroke in the history view, input to the next drawn frame, against a bare\n"
      "page filtering the same 100 cards in its own script; in turns, times in ms\n");
  const std::string path = app_dirs.data + "/History.sqlite";
  for (int rows : options.sizes) {
    if (auto open = wenu_shell::find_window(*program.app, wenu_main::kWindowLabel)) {
      (void)open->close();
      run_until([&] {
        return wenu_shell::find_window(*program.app, wenu_main::kWindowLabel) == nullptr;
      });
    }
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix);
    const auto filled = Clock::now();
    fill_history(path, rows, words, 7);
    std::printf("\n%d dictations (filled in %.1f s)\n", rows, ms_since(filled) / 1000);
    sqlite3* engine_db = nullptr;  // the engine keeps its connection open
    sqlite3_open(path.c_str(), &engine_db);
    WebKitWebView* view = open_history(program);
    print_header("search", "wenu-window", "bare page");
    const int rounds = options.rounds    ? options.rounds
                       : rows >= 1000000 ? 7
                       : rows >= 100000  ? 15
                                         : 30;
    for (const auto& [label, query] : searches) {
      // The bare page holds what the command answers for this query.
      eval_async(bare, "window.items = " + history_answer(states, query) + "; return 0;");
      std::vector<double> real_ms, bare_ms;
      keystroke(view, ".wenu-search", ".wenu-history", query);
      keystroke(bare, ".search", ".list", query);
      for (int k = 0; k < rounds; ++k) {
        real_ms.push_back(keystroke(view, ".wenu-search", ".wenu-history", query));
        bare_ms.push_back(keystroke(bare, ".search", ".list", query));
      }
      print_pair(label, real_ms, bare_ms);
    }
    sqlite3_close(engine_db);
  }
  if (auto open = wenu_shell::find_window(*program.app, wenu_main::kWindowLabel)) {
    (void)open->close();
    run_until(
        [&] { return wenu_shell::find_window(*program.app, wenu_main::kWindowLabel) == nullptr; });
  }
  (*engine)->stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-keystroke", run, argc, argv);
}
