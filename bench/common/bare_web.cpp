#include "bare_web.h"

#include <brinn/glib_ptr.h>

#include <cstring>

namespace wenu_bench {
namespace {

void scheme_cb(WebKitURISchemeRequest* request, gpointer page) {
  const auto* text = static_cast<const char*>(page);
  // The length comes from strlen, so the page must be NUL-terminated. With no destroy function,
  // the stream reads the caller's text in place and never frees it.
  const gssize length = gssize(std::strlen(text));
  auto stream = brinn::GObjectPtr<GInputStream>::adopt(
      g_memory_input_stream_new_from_data(text, length, nullptr));
  auto response = brinn::GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_content_type(response.get(), "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void message_cb(WebKitUserContentManager*, JSCValue*, gpointer window) {
  gtk_widget_show(GTK_WIDGET(window));
}

gboolean answer_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                   gpointer answer) {
  // A null conversion reaches the answer as an empty string.
  brinn::GCharPtr message(jsc_value_to_json(value, 0));
  const std::string json = (*static_cast<const BareAnswer*>(answer))(message ? message.get() : "");
  auto result = brinn::GObjectPtr<JSCValue>::adopt(
      jsc_value_new_from_json(jsc_value_get_context(value), json.c_str()));
  // Returning TRUE marks the message as handled, so the page's promise settles with the JSON value
  // parsed from the answer.
  webkit_script_message_reply_return_value(reply, result.get());
  return TRUE;
}

}  // namespace

BareWindow make_bare_window(const char* page, bool show_on_message, int width, int height,
                            const BareAnswer* answer) {
  WebKitWebContext* context = webkit_web_context_new();
  // Every request on this scheme is answered with `page`, whatever its path; scheme_cb only ever
  // reads it as const text.
  webkit_web_context_register_uri_scheme(context, "bare", scheme_cb, const_cast<char*>(page),
                                         nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Handler "r" is registered even without show_on_message, so the page can post to it either way.
  webkit_user_content_manager_register_script_message_handler(content, "r");
  if (answer) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "q", nullptr);
    // The "::q" detail limits this callback to posts on handler "q". The answer is stored as a raw
    // pointer, so it must outlive the window.
    g_signal_connect(content, "script-message-with-reply-received::q", G_CALLBACK(answer_cb),
                     const_cast<BareAnswer*>(answer));
  }
  // The context and the content manager live as long as the process.
  auto owned_settings = brinn::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* settings = owned_settings.get();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  BareWindow bare;
  bare.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(bare.window), "Wenu");
  gtk_window_set_default_size(GTK_WINDOW(bare.window), width, height);
  bare.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  // The view holds its own reference to the settings, so dropping this one leaves them alive.
  owned_settings.reset();
  gtk_container_add(GTK_CONTAINER(bare.window), GTK_WIDGET(bare.view));
  gtk_widget_show(GTK_WIDGET(bare.view));
  gtk_widget_realize(bare.window);
  if (show_on_message) {
    g_signal_connect(webkit_web_view_get_user_content_manager(bare.view),
                     "script-message-received::r", G_CALLBACK(message_cb), bare.window);
  }
  webkit_web_view_load_uri(bare.view, "bare://localhost/index.html");
  // Without show_on_message, the window is shown as soon as the load has started, not after the
  // page has finished.
  if (!show_on_message)
    gtk_widget_show(bare.window);
  return bare;
}

}  // namespace wenu_bench
