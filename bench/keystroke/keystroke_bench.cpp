// A keystroke in the history view's search field, end to end: in the program's own
// window (built as the program builds it, over private directories, with the test
// engine on the real socket), a real key event types a character of the query (the
// one whose typing last changed the query's answer) or erases it with BackSpace, in
// turns, so that every answer differs from the one before; the time runs from the
// key's press until the command has answered and the page has drawn its next frame.
// The bare page does the same work in a plain WebKitGTK view (the same web settings
// and the program's style sheet): the same key events, the same query over one SQLite
// connection opened once with its statements prepared once, and the same 100 cards
// drawn from the answer. In turns, at 10,000, 100,000 and 1,000,000 dictations filled
// as the engine fills them.
//
//   build/dev/bin/wenu-bench-keystroke [--rounds=N] [--sizes=...]
//                                      (needs a display and a session bus)
#include "bare_history.h"
#include "bare_sqlite.h"
#include "bare_web.h"
#include "bench_dirs.h"
#include "bench_run.h"
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "history_fill.h"
#include "main/app_main.h"
#include "program_window.h"
#include "shell/invoke.h"
#include "tests/support/test_engine.h"
#include "web_drive.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace wenu_bench;

constexpr const char* kNextFrame =
    "await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));\n"
    "return true;";

// The time from the key's press on the view to the frame after the page had the
// answer that `answers` counts.
double keystroke(WebKitWebView* view, unsigned keyval, const std::function<int()>& answers) {
  focus_view(view);
  const int before = answers();
  const auto start = Clock::now();
  send_key(view, true, keyval);
  if (!run_until([&] { return answers() > before; }))
    fail("no answer to the keystroke");
  const std::string drawn = eval_async(view, kNextFrame);
  const double ms = ms_since(start);
  send_key(view, false, keyval);
  if (drawn != "true")
    fail("keystroke: " + drawn);
  return ms;
}

// Sets the search field to `text` by script, as set-up, and waits for its answer
// and the next frame.
void set_field(WebKitWebView* view, const std::string& text, const std::function<int()>& answers) {
  focus_view(view);
  const int before = answers();
  const std::string result =
      eval_async(view,
                 "const input = document.querySelector('.wenu-search');\n"
                 "input.value = " +
                     nlohmann::json(text).dump() +
                     ";\n"
                     "input.dispatchEvent(new Event('input', { bubbles: true }));\n"
                     "return true;");
  if (result != "true" || !run_until([&] { return answers() > before; }))
    fail("the search field did not take " + text + ": " + result);
  eval_async(view, kNextFrame);
}

// --- the bare page ---------------------------------------------------------------

// The history view's frame and its cards as the program draws them, under the
// program's style sheet (put in for STYLE).
constexpr const char kBarePage[] = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Wenu</title>
<style>STYLE</style></head>
<body><main id="app" data-page="settings"><nav class="wenu-tabs" role="tablist"><button
class="wenu-tab" type="button" role="tab" aria-selected="false">Settings</button><button
class="wenu-tab" type="button" role="tab" aria-selected="true">History</button></nav><div
class="wenu-body"><div class="wenu-search-wrap"><input class="wenu-search" type="text"
role="searchbox" placeholder="Search..."><button class="wenu-search-clear" type="button"
tabindex="-1" aria-hidden="true">×</button></div><div class="wenu-history"></div></div></main>
<script>
const input = document.querySelector(".wenu-search");
const list = document.querySelector(".wenu-history");
function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}
function card(item) {
  const card = el("button", "wenu-entry");
  card.type = "button";
  const text = el("div", "wenu-entry-text", item.text);
  text.dir = "auto";
  const meta = el("div", "wenu-entry-meta");
  const app = el("span", "", item.app ?? "");
  app.dir = "auto";
  meta.append(app, el("span", "", item.when));
  card.append(text, meta);
  return card;
}
input.addEventListener("input", () => {
  window.webkit.messageHandlers.q.postMessage(input.value).then((items) => {
    list.replaceChildren(...items.map(card));
  });
});
input.focus();
</script></body></html>)";

// The bare side's answers: the searches it knows by query, on one lean connection.
struct BareHistory {
  std::map<std::string, BareSearch> searches;
  std::unique_ptr<LeanReader> lean;
  int answered = 0;
  std::string last_query;
};

// Throws nothing (it runs inside the web view's signal): a query it does not know
// is answered with no cards, and the keystroke's check finds it in `last_query`.
BareAnswer bare_answer_for(BareHistory& bare) {
  return [&bare](const std::string& message) {
    const auto query = nlohmann::json::parse(message, nullptr, false);
    bare.last_query = query.is_string() ? query.get<std::string>() : message;
    ++bare.answered;
    const auto found = bare.searches.find(bare.last_query);
    if (found == bare.searches.end() || !bare.lean)
      return std::string("[]");
    try {
      return bare_answer(bare.lean->statements, found->second, double(std::time(nullptr)));
    } catch (const Failure& failure) {
      bare.last_query = std::string("error: ") + failure.what();
      return std::string("[]");
    }
  };
}

// --- the searches ----------------------------------------------------------------

struct Case {
  const char* label;
  std::string query;
  bool unspaced = false;  // a script without spaces: the substring search
};

BareSearch bare_search_for(const Case& c, const std::string& typed) {
  if (typed.empty())
    return newest_entries();
  return c.unspaced ? substring_search(typed) : index_search({typed});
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

// The keystroke of typing `query` that last changed its answer: the text before it
// and after it (`query` up to one more character), whose answers differ.
struct Keystroke {
  std::string from, to;
  std::string from_answer, to_answer;
};
Keystroke last_change(const wenu_shell::StateManager& states, const std::string& query) {
  std::vector<std::size_t> ends;  // the end of every character
  for (const char* at = query.c_str(); *at; at = g_utf8_next_char(at))
    ends.push_back(std::size_t(g_utf8_next_char(at) - query.c_str()));
  for (std::size_t k = ends.size(); k-- > 0;) {
    Keystroke key;
    key.from = query.substr(0, k == 0 ? 0 : ends[k - 1]);
    key.to = query.substr(0, ends[k]);
    key.from_answer = history_answer(states, key.from);
    key.to_answer = history_answer(states, key.to);
    if (key.from_answer != key.to_answer)
      return key;
  }
  fail("no character of \"" + query + "\" changes its answer");
}

std::string last_query(const Answered& answered) {
  return answered.args.empty() ? ""
                               : nlohmann::json::parse(answered.args).value("query", std::string());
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
  states.manage(wenu_main::make_app_state());
  ProgramWindow program;
  const auto program_answers = [&] { return program.answered("history").count; };
  BareHistory bare;
  const BareAnswer answer = bare_answer_for(bare);
  const auto bare_answers = [&] { return bare.answered; };
  std::string bare_page;
  WebKitWebView* bare_view = nullptr;

  const Vocabulary words = make_vocabulary(1);
  const Searches picks = pick_searches(words);
  const std::vector<Case> cases = {
      {"one-letter prefix", picks.one_letter}, {"common word", picks.common_word},
      {"rare word", picks.rare_word},          {"common CJK word", picks.common_cjk, true},
      {"rare CJK word", picks.rare_cjk, true},
  };
  std::printf(
      "a keystroke in the history view, key press to the next drawn frame after the\n"
      "command's answer, against a bare page drawing the same 100 cards from the same\n"
      "query on one open connection; each keystroke types the character whose typing\n"
      "last changed the query's answer, or erases it (BackSpace), in turns, so every\n"
      "answer differs from the one before; times in ms\n");
  const std::string path = app_dirs.data + "/History.sqlite";
  for (int rows : options.sizes) {
    program.close();
    bare.lean.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix);
    const auto filled = Clock::now();
    fill_history(path, rows, words, 7);
    std::printf("\n%d dictations (filled in %.1f s)\n", rows, ms_since(filled) / 1000);
    BareConn engine_db(path, SQLITE_OPEN_READWRITE);  // the engine keeps its connection open
    bare.lean = std::make_unique<LeanReader>(path);
    WebKitWebView* view = program.open("--history");
    if (!bare_view) {
      // The bare page holds the program's own style sheet.
      bare_page = kBarePage;
      bare_page.replace(bare_page.find("STYLE"), 5, page_style(view));
      const BareWindow window = make_bare_window(bare_page.c_str(), false, 380, 560, &answer);
      gtk_window_move(GTK_WINDOW(window.window), 0, 0);
      if (!run_until([&] { return !webkit_web_view_is_loading(window.view); }))
        fail("the bare page did not load");
      bare_view = window.view;
    }
    print_header("search", "wenu-window", "bare page");
    const int rounds = options.rounds    ? options.rounds
                       : rows >= 1000000 ? 7
                       : rows >= 100000  ? 15
                                         : 30;
    for (const Case& c : cases) {
      const auto [from, to, from_answer, to_answer] = last_change(states, c.query);
      const unsigned keyval = gdk_unicode_to_keyval(g_utf8_get_char(to.c_str() + from.size()));
      bare.searches = {{from, bare_search_for(c, from)}, {to, bare_search_for(c, to)}};
      const double now = double(std::time(nullptr));
      if (bare_answer(bare.lean->statements, bare.searches[from], now) != from_answer ||
          bare_answer(bare.lean->statements, bare.searches[to], now) != to_answer)
        fail(std::string(c.label) + ": the command and the bare query answer differently");
      set_field(view, from, program_answers);
      set_field(bare_view, from, bare_answers);

      // One keystroke on each side: type the last character, or erase it.
      const auto both = [&](bool type, std::vector<double>* real_ms, std::vector<double>* bare_ms) {
        const unsigned key = type ? keyval : GDK_KEY_BackSpace;
        const std::string want = type ? to : from;
        const double real = keystroke(view, key, program_answers);
        const double plain = keystroke(bare_view, key, bare_answers);
        if (last_query(program.answered("history")) != want || bare.last_query != want)
          fail(std::string(c.label) + ": the keystroke did not search \"" + want +
               "\" (the bare page: " + bare.last_query + ")");
        if (real_ms) {
          real_ms->push_back(real);
          bare_ms->push_back(plain);
        }
      };
      both(true, nullptr, nullptr);  // warm-up
      both(false, nullptr, nullptr);
      std::vector<double> real_ms, bare_ms;
      for (int k = 0; k < rounds; ++k) {
        both(true, &real_ms, &bare_ms);
        both(false, &real_ms, &bare_ms);
      }
      print_pair(c.label, real_ms, bare_ms);
    }
  }
  program.close();
  (*engine)->stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-keystroke", run, argc, argv);
}
