/*
 * Test helpers that drive the default GLib main context by hand, so window tests can wait without
 * running a main loop. spin_until polls a predicate between iterations, run_js uses it to wait for
 * WebKit's asynchronous script callback, and wait_loaded in turn polls run_js. TestAssets
 * brotli-compresses its sources into its own storage and builds an asset table that points into
 * that storage, so it must outlive any app built from its table. make_app and program_builder put
 * an application together from the program's own configuration, icon, state and window set-up.
 */
#include "harness.h"

#include "commands/app_state.h"
#include "main/app_main.h"
#include "main/window_icon.h"
#include "main/window_setup.h"
#include "shell/gobject_ptr.h"

#include <brotli/encode.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace wenu_test {

bool have_display() {
  // An unset or empty DISPLAY returns false before gtk_init_check is tried.
  const char* display = std::getenv("DISPLAY");
  return display && *display && gtk_init_check(nullptr, nullptr);
}

// done() is checked before the deadline, so a predicate that holds on its last try still returns
// true even after the time has passed.
bool spin_until(const std::function<bool()>& done, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    // A non-blocking iteration returns FALSE when nothing was dispatched; the 1 ms sleep keeps an
    // idle wait from spinning the CPU.
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(1000);
  }
  return true;
}

void spin_for(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The outer limit is one second longer than the wait, so spin_until's own timeout never ends it
  // first.
  spin_until([&] { return std::chrono::steady_clock::now() > until; }, seconds + 1);
}

namespace {

struct JsCall {
  bool done = false;
  std::string result;
};

void js_done_cb(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<JsCall*>(data);
  wenu_shell::GErrorPtr error;
  auto value = wenu_shell::GObjectPtr<JSCValue>::adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  if (!value) {
    call->result = std::string("error: ") + error->message;
  } else {
    wenu_shell::GCharPtr json(
        jsc_value_is_undefined(value.get()) ? nullptr : jsc_value_to_json(value.get(), 0));
    call->result = json ? json.get() : "undefined";
  }
  call->done = true;
}

}  // namespace

std::string run_js(WebKitWebView* view, const std::string& body) {
  JsCall call;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, js_done_cb, &call);
  if (!spin_until([&] { return call.done; }))
    return "error: timed out";
  return call.result;
}

std::string run_js_text(WebKitWebView* view, const std::string& body) {
  std::string json = run_js(view, body);
  auto value = nlohmann::json::parse(json, nullptr, false);
  // Parsed without exceptions: text that is not JSON, such as an error message, gives a discarded
  // value and is returned unchanged, as is any result that is not a string.
  return value.is_string() ? value.get<std::string>() : json;
}

namespace {

std::string hex(double r, double g, double b) {
  char text[8];
  // Each channel is rounded to the nearest step: 0.5 gives int(128.0) = 128, written 80; the
  // buffer holds # plus six digits and the terminator for channels in [0, 1].
  std::snprintf(text, sizeof text, "#%02x%02x%02x", int(r * 255 + 0.5), int(g * 255 + 0.5),
                int(b * 255 + 0.5));
  return text;
}

}  // namespace

std::string view_background(WebKitWebView* view) {
  GdkRGBA colour;
  webkit_web_view_get_background_color(view, &colour);
  return hex(colour.red, colour.green, colour.blue);
}

std::string window_background(GtkWidget* window) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  cairo_pattern_t* pattern = gdk_window_get_background_pattern(gtk_widget_get_window(window));
  G_GNUC_END_IGNORE_DEPRECATIONS
  double r = 0, g = 0, b = 0, a = 0;
  // cairo_pattern_get_rgba fails for any pattern that is not a solid colour, and that case is
  // reported as none too.
  if (!pattern || cairo_pattern_get_rgba(pattern, &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS)
    return "none";
  return hex(r, g, b);
}

bool wait_loaded(WebKitWebView* view) {
  return spin_until([&] {
    return webkit_web_view_get_uri(view) && !webkit_web_view_is_loading(view) &&
           run_js(view, "return document.readyState") == "\"complete\"";
  });
}

TestAssets::TestAssets(std::vector<Source> sources, std::string script_sha256)
    : sources_(std::move(sources)), hash_(std::move(script_sha256)) {
  for (const Source& source : sources_) {
    std::string out(BrotliEncoderMaxCompressedSize(source.bytes.size()) + 16, '\0');
    size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          source.bytes.size(),
                          reinterpret_cast<const uint8_t*>(source.bytes.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    stored_.push_back(std::move(out));
  }
  // A string may move its bytes when stored_ grows, so the table entries are made only in this
  // second loop, after every compressed string is in place.
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    assets_.push_back(
        {sources_[i].key,
         sources_[i].content_type,
         {reinterpret_cast<const unsigned char*>(stored_[i].data()), stored_[i].size()}});
  }
  table_ = wenu_shell::AssetTable{assets_, hash_};
}

wenu_shell::Builder program_builder(const wenu_main::StartChoice& choice) {
  wenu_shell::Builder builder;
  builder.manage(
      wenu_window::AppState{brinn::AppDirs::make("Wenu"), brinn::Words::load("wenu", "en")});
  builder.setup([choice](wenu_shell::App& app) { return wenu_main::setup_window(app, choice); });
  return builder;
}

std::unique_ptr<wenu_shell::App> make_app(const wenu_shell::AssetTable& assets,
                                          wenu_shell::CommandHandler handler,
                                          wenu_shell::Builder builder) {
  auto context =
      wenu_shell::make_context(wenu_main::app_config(), assets, wenu_main::window_icon());
  if (!context)
    return nullptr;
  builder.invoke_handler(std::move(handler));
  auto app = builder.build(std::move(*context));
  if (!app)
    return nullptr;
  return std::move(*app);
}

std::string sha256_base64(const std::string& data) {
  wenu_shell::GUniquePtr<GChecksum, g_checksum_free> checksum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(data.data()),
                    static_cast<gssize>(data.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  checksum.reset();
  wenu_shell::GCharPtr text(g_base64_encode(digest, length));
  return text.get();
}

}  // namespace wenu_test
