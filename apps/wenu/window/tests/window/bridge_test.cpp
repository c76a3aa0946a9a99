// The shell's script bridge, asset origin and navigation guard, on small pages of
// the test's own served by the shell.
#include "harness.h"
#include "main/app_main.h"
#include "shell/app_impl.h"
#include "shell/testing/shell_testing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

// The state command asks for this type under the name Unmanaged. The expected answer shows that no
// state of that name is managed.
struct Unmanaged {};

// A page that records policy violations from an external script, then runs one
// inline script without a hash source and one whose hash the table carries.
const char kHashedInline[] = "window.hashedRan = true;";

// Built once, on first use. The page loads an external probe that records policy violations, then
// an inline script with no hash source, then one whose SHA-256 is passed as the table's second
// argument. The policy tests can therefore tell the three apart by the flags they set.
const wenu_test::TestAssets& assets() {
  static const wenu_test::TestAssets table(
      {
          {"/settings.html", "text/html",
           "<!doctype html><html><head><meta charset=\"UTF-8\">"
           "<script src=\"/assets/probe.js\"></script>"
           "<script>window.inlineRan = true;</script>"
           "<script>" +
               std::string(kHashedInline) +
               "</script>"
               "</head><body><main id=\"app\"></main></body></html>"},
          {"/assets/probe.js", "text/javascript",
           "window.violations = [];"
           "document.addEventListener('securitypolicyviolation',"
           " e => window.violations.push(e.violatedDirective));"
           "window.externalRan = true;"},
      },
      wenu_test::sha256_base64(kHashedInline));
  return table;
}

// The command set the test app dispatches to. It returns true for every name it recognises,
// including those that only reject or, like silent, answer nothing. It returns false otherwise,
// and the bridge reports that as not found.
bool handler(wenu_shell::Invoke& call) {
  const std::string& name = call.command();
  if (name == "echo_text") {
    auto value = call.text_arg("value");
    if (!value) {
      call.reject(value.error());
    } else {
      call.resolve(nlohmann::json(*value).dump());
    }
    return true;
  }
  if (name == "echo_int") {
    auto value = call.int_arg("id");
    if (!value) {
      call.reject(value.error());
    } else {
      call.resolve(std::to_string(*value));
    }
    return true;
  }
  if (name == "raw") {
    // Sends the argument JSON back as a JSON string, so the page sees exactly what reached the
    // program.
    call.resolve(nlohmann::json(wenu_shell::call_args(call).json).dump());
    return true;
  }
  if (name == "silent")
    return true;
  if (name == "fail") {
    call.reject("boom");
    return true;
  }
  if (name == "state") {
    // Rejects only when the lookup fails. A successful lookup leaves the call unanswered.
    auto state = call.state<Unmanaged>("Unmanaged");
    if (!state)
      call.reject(state.error());
    return true;
  }
  if (name == "throws")
    throw std::runtime_error("thrown");
  if (name == "bad_json") {
    // The payload is not JSON, and the bridge answers with an error instead of passing it to the
    // page.
    call.resolve("{not json");
    return true;
  }
  if (name == "object") {
    call.resolve(R"({"a":[1,"x",null],"b":true})");
    return true;
  }
  return false;
}

TEST(AppOrigin, OnlyTheApplicationsOwnHost) {
  struct Case {
    const char* uri;
    bool expected;
  };
  // Only the wenu scheme on host localhost with a path is accepted. A bare host, a port, user
  // info, a longer host name, another host, another scheme or an empty string are all refused.
  // Null is refused too.
  const Case cases[] = {
      {"wenu://localhost/settings.html?view=history", true},
      {"wenu://localhost/", true},
      {"wenu://localhost", false},
      {"wenu://localhost:8080/settings.html", false},
      {"wenu://localhost.example/settings.html", false},
      {"wenu://user@localhost/settings.html", false},
      {"wenu://other/settings.html", false},
      {"https://localhost/settings.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wenu_shell::on_app_origin(c.uri), c.expected) << c.uri;
  EXPECT_FALSE(wenu_shell::on_app_origin(nullptr));
}

class Bridge : public ::testing::Test {
 protected:
  // One app and one hidden window are shared by the whole suite. Without a display nothing is
  // built, and SetUp skips each test. wait_loaded makes sure the page's scripts have run before
  // any test reads their flags.
  static void SetUpTestSuite() {
    if (!wenu_test::have_display())
      return;
    app_ = wenu_test::make_app(assets().table(), handler).release();
    ASSERT_TRUE(app_);
    wenu_shell::WindowSpec spec;
    spec.label = "main";
    spec.url = "settings.html";
    spec.visible = false;
    auto window = app_->build_window(spec);
    ASSERT_TRUE(window) << window.error();
    main_ = *window;
    ASSERT_TRUE(wenu_test::wait_loaded(view()));
  }
  static void TearDownTestSuite() {
    // The window handle is dropped before the app it belongs to is deleted.
    main_.reset();
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    if (!app_)
      GTEST_SKIP() << "no display";
  }
  static WebKitWebView* view() { return wenu_shell::web_view_of(main_); }
  // Posts message and returns "ok:<json>" or "err:<message>".
  static std::string post(WebKitWebView* v, const std::string& message) {
    // Awaiting the promise turns both outcomes into text. A resolved value is stringified after
    // "ok:", and a rejection gives "err:" and its message, so each case compares as one string.
    return wenu_test::run_js_text(v,
                                  "try { return 'ok:' + JSON.stringify(await "
                                  "window.webkit.messageHandlers.wenu.postMessage(" +
                                      message + ")); } catch (e) { return 'err:' + e.message; }");
  }

  // inline statics keep the app across tests. app_ stays null when no display was found, and SetUp
  // checks for that.
  static inline wenu_shell::App* app_ = nullptr;
  static inline wenu_shell::Window main_;
};

TEST_F(Bridge, AnswersEveryCallOnce) {
  struct Case {
    const char* message;
    const char* expected;
  };
  // Every message must settle its promise exactly once. A different case or a trailing space makes
  // a name unknown, and a handler that gives no answer is reported as such. Thrown exceptions and
  // non-JSON results become errors. A message that is not an object with a string command names no
  // command. Functions and symbols that cannot be copied still reject instead of leaving the
  // promise pending.
  const Case cases[] = {
      {"{command: 'echo_text', args: {value: 'h\u00e9llo'}}", "ok:\"h\u00e9llo\""},
      {"{command: 'echo_int', args: {id: 5}}", "ok:5"},
      {"{command: 'echo_int', args: {id: -42, other: [1]}}", "ok:-42"},
      {"{command: 'object', args: {}}", R"(ok:{"a":[1,"x",null],"b":true})"},
      {"{command: 'nope', args: {}}", "err:command nope not found"},
      {"{command: 'Echo_text', args: {value: 'a'}}", "err:command Echo_text not found"},
      {"{command: 'echo_text ', args: {value: 'a'}}", "err:command echo_text  not found"},
      {"{command: 'silent', args: {}}", "err:command silent gave no answer"},
      {"{command: 'fail', args: {}}", "err:boom"},
      {"{command: 'throws', args: {}}", "err:command throws failed: thrown"},
      {"{command: 'bad_json', args: {}}", "err:the command's result is not JSON"},
      {"{command: 'state', args: {}}", "err:state Unmanaged is not managed for command state"},
      {"'echo_text'", "err:the message names no command"},
      {"{args: {}}", "err:the message names no command"},
      {"{command: 7, args: {}}", "err:the message names no command"},
      // Values that cannot be copied to the program still settle the call.
      {"{command: 'echo_int', args: {id: 1, f: () => 1}}",
       "err:command echo_int cannot be sent: its message holds a value that cannot be copied"},
      {"{command: 'echo_int', args: {id: Symbol('s')}}",
       "err:command echo_int cannot be sent: its message holds a value that cannot be copied"},
      {"() => 1", "err:the message names no command"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(post(view(), c.message), c.expected) << c.message;
}

TEST_F(Bridge, ArgumentErrorTexts) {
  struct Case {
    const char* message;
    const char* expected;
  };
  // The texts are compared exactly, so any change to the bridge's wording must be matched here.
  // Missing or non-object arguments all read as a missing key. Wrong JSON types, out-of-range
  // integers and byte payloads each have their own form.
  const Case cases[] = {
      // Missing keys, or no argument object at all.
      {"{command: 'echo_text', args: {}}", "command echo_text missing required key value"},
      {"{command: 'echo_text'}", "command echo_text missing required key value"},
      {"{command: 'echo_text', args: 'value'}", "command echo_text missing required key value"},
      {"{command: 'echo_text', args: null}", "command echo_text missing required key value"},
      {"{command: 'echo_text', args: [1]}", "command echo_text missing required key value"},
      // Wrong types.
      {"{command: 'echo_int', args: {id: 1.5}}",
       "invalid args `id` for command `echo_int`: invalid type: floating point `1.5`, expected "
       "i64"},
      {"{command: 'echo_int', args: {id: '5'}}",
       "invalid args `id` for command `echo_int`: invalid type: string \"5\", expected i64"},
      {"{command: 'echo_int', args: {id: null}}",
       "invalid args `id` for command `echo_int`: invalid type: null, expected i64"},
      {"{command: 'echo_int', args: {id: 2 ** 63}}",
       "invalid args `id` for command `echo_int`: invalid value: integer "
       "`9223372036854776000`, expected i64"},
      {"{command: 'echo_int', args: {id: 1e20}}",
       "invalid args `id` for command `echo_int`: invalid type: floating point `1e20`, expected "
       "i64"},
      {"{command: 'echo_text', args: {value: 5}}",
       "invalid args `value` for command `echo_text`: invalid type: integer `5`, expected a "
       "string"},
      {"{command: 'echo_text', args: {value: true}}",
       "invalid args `value` for command `echo_text`: invalid type: boolean `true`, expected a "
       "string"},
      {"{command: 'echo_text', args: {value: [1]}}",
       "invalid args `value` for command `echo_text`: invalid type: sequence, expected a string"},
      {"{command: 'echo_text', args: {value: {}}}",
       "invalid args `value` for command `echo_text`: invalid type: map, expected a string"},
      // Raw bytes instead of an argument object.
      {"{command: 'echo_text', args: new Uint8Array([1, 2])}",
       "command echo_text expected a value for key value but the IPC call used a bytes payload"},
      {"{command: 'echo_int', args: new ArrayBuffer(4)}",
       "command echo_int expected a value for key id but the IPC call used a bytes payload"},
      {"{command: 'echo_int', args: new DataView(new ArrayBuffer(4))}",
       "command echo_int expected a value for key id but the IPC call used a bytes payload"},
      {"{command: 'echo_int', args: {id: 1}, bytes: true}",
       "command echo_int expected a value for key id but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(post(view(), c.message), std::string("err:") + c.expected) << c.message;
  }
}

// JSON.stringify writes a string cut inside a surrogate pair with a lone \u escape; the text
// argument holds U+FFFD in its place, and a pair or an escaped backslash stays as it is.
TEST_F(Bridge, ALoneSurrogateInATextArgumentReadsAsTheReplacementCharacter) {
  struct Case {
    const char* value;  // script source of a string
    const char* expected;
  };
  // The last two cases separate escapes from text. An escaped backslash followed by ud800 is six
  // plain characters, which stay as written. A real backslash followed by a lone surrogate keeps
  // the backslash and replaces only the surrogate.
  const Case cases[] = {
      {R"('\ud800')", "ok:\"\xEF\xBF\xBD\""},
      {R"('\udc00')", "ok:\"\xEF\xBF\xBD\""},
      {R"('cut \ud83d')", "ok:\"cut \xEF\xBF\xBD\""},
      {R"('\ud83dA')",
       "ok:\"\xEF\xBF\xBD"
       "A\""},
      {R"('\ude00\ud83d')", "ok:\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {R"('\ud800\ud800')", "ok:\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {R"('\ud800\ud83d\ude00')", "ok:\"\xEF\xBF\xBD\xF0\x9F\x98\x80\""},
      {R"('\ud83d\ude00')", "ok:\"\xF0\x9F\x98\x80\""},
      {R"('\\ud800')", R"(ok:"\\ud800")"},
      {R"('\\\ud800')", "ok:\"\\\\\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    // Every message also carries a key that is itself a lone surrogate. The expected answers show
    // that this key does not disturb how value is read.
    std::string message =
        std::string("{command: 'echo_text', args: {value: ") + c.value + ", '\\udc00': 1}}";
    EXPECT_EQ(post(view(), message), c.expected) << c.value;
  }
}

TEST_F(Bridge, OnlyTheCommandWindowMayCall) {
  // Only the window labelled main may call commands. A second window with the same page is
  // refused, and a second window with the same label cannot be built at all.
  wenu_shell::WindowSpec spec;
  spec.label = "other";
  spec.url = "settings.html";
  spec.visible = false;
  auto other = app_->build_window(spec);
  ASSERT_TRUE(other) << other.error();
  WebKitWebView* v = wenu_shell::web_view_of(*other);
  ASSERT_TRUE(wenu_test::wait_loaded(v));
  EXPECT_EQ(post(v, "{command: 'echo_int', args: {id: 1}}"),
            "err:command echo_int not allowed on window other");
  EXPECT_FALSE(app_->build_window(spec)) << "labels are unique";
  ASSERT_TRUE((*other)->close());
  // Waits until the app no longer finds the closed window, so the final check runs against a
  // window that is really gone.
  ASSERT_TRUE(wenu_test::spin_until([&] { return !wenu_shell::find_window(*app_, "other"); }));
  EXPECT_FALSE((*other)->show()) << "a closed window takes no requests";
}

TEST_F(Bridge, ServesOnlyTheAssetTable) {
  struct Case {
    const char* url;
    const char* expected;
  };
  // Paths are matched exactly against the table, so case and a trailing slash matter. Anything not
  // in the table is 404 text/plain.
  const Case cases[] = {
      {"/assets/probe.js", "200 text/javascript"},
      {"/settings.html", "200 text/html"},
      {"/nope.js", "404 text/plain"},
      {"/", "404 text/plain"},
      {"/assets/", "404 text/plain"},
      {"/settings.html/", "404 text/plain"},
      {"/Settings.html", "404 text/plain"},
      {"/assets/../settings.html", "200 text/html"},  // the URL parser resolves the dots first
  };
  for (const Case& c : cases) {
    std::string result =
        wenu_test::run_js(view(), std::string("const r = await fetch('") + c.url +
                                      "'); return r.status + ' ' + r.headers.get('content-type');");
    EXPECT_EQ(result, std::string("\"") + c.expected + "\"") << c.url;
  }
  std::string body =
      wenu_test::run_js(view(), "return await (await fetch('/assets/probe.js')).text()");
  EXPECT_NE(body.find("window.externalRan = true;"), std::string::npos) << body;
  // The served policy must equal the app config's CSP followed by a script-src naming self and the
  // hash of the one allowed inline script, so it has to stay in step with assets().
  std::string policy = wenu_test::run_js(
      view(), "return (await fetch('/settings.html')).headers.get('content-security-policy')");
  // The program's own policy, with the script's hash source added.
  EXPECT_EQ(policy, nlohmann::json(wenu_main::app_config().csp + "; script-src 'self' 'sha256-" +
                                   wenu_test::sha256_base64(kHashedInline) + "'")
                        .dump());
}

TEST_F(Bridge, PolicyBlocksInlineScriptsWithoutTheirHash) {
  // The external and hashed scripts ran and the unhashed inline one did not. Exactly one
  // script-src-elem violation was recorded, and eval throws EvalError.
  EXPECT_EQ(wenu_test::run_js(view(), "return window.externalRan === true"), "true");
  EXPECT_EQ(wenu_test::run_js(view(), "return typeof window.inlineRan"), "\"undefined\"");
  EXPECT_EQ(wenu_test::run_js(view(), "return window.hashedRan === true"), "true");
  EXPECT_EQ(wenu_test::run_js(view(), "return window.violations"), R"(["script-src-elem"])");
  EXPECT_EQ(
      wenu_test::run_js(view(), "try { eval('1'); return 'ran'; } catch (e) { return e.name; }"),
      "\"EvalError\"");
}

TEST_F(Bridge, NavigationStaysOnTheApplicationOrigin) {
  // The starting URI is recorded so the last check can show that no navigation took hold.
  std::string before = webkit_web_view_get_uri(view());
  // window.open returns null both for another origin and for the app's own page.
  EXPECT_EQ(wenu_test::run_js(view(), "return window.open('https://example.com/') === null"),
            "true");
  EXPECT_EQ(wenu_test::run_js(view(), "return window.open('/settings.html') === null"), "true");
  // A frame from elsewhere never loads; one from the application origin does.
  wenu_test::run_js(view(),
                    "for (const src of ['about:blank#x', 'data:text/html,<p>x</p>', "
                    "'/settings.html']) {"
                    "  const f = document.createElement('iframe'); f.src = src;"
                    "  document.body.appendChild(f); }"
                    "return true;");
  // A top-level navigation elsewhere is attempted. The loop then runs for a second, so a permitted
  // load would have had time to start before the URI is compared.
  wenu_test::run_js(view(), "window.location.href = 'https://example.com/'; return true;");
  wenu_test::spin_for(1.0);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view())), before);
  EXPECT_EQ(wenu_test::run_js(view(), "return window.externalRan === true"), "true")
      << "the page stayed";
}

}  // namespace
