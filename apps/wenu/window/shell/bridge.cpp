// The script bridge: page messages become calls to the command handler, and each
// call's answer settles the page's promise exactly once.
#include "shell/app_impl.h"

#include <algorithm>
#include <exception>

namespace wenu_shell {

namespace {

// Holds the reply channel and the script context of one message until it is answered.
struct ReplyChannel {
  GObjectPtr<WebKitScriptMessageReply> reply;
  GObjectPtr<JSCContext> context;
  ReplyChannel(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(GObjectPtr<WebKitScriptMessageReply>::ref(r)),
        context(GObjectPtr<JSCContext>::ref(c)) {}

  void answer(bool ok, const std::string& payload) {
    if (!ok) {
      webkit_script_message_reply_return_error_message(reply.get(), payload.c_str());
      return;
    }
    auto value =
        GObjectPtr<JSCValue>::adopt(jsc_value_new_from_json(context.get(), payload.c_str()));
    JSCException* exception = jsc_context_get_exception(context.get());
    if (!value || exception) {
      if (exception)
        jsc_context_clear_exception(context.get());
      value.reset();
      webkit_script_message_reply_return_error_message(reply.get(),
                                                       "the command's result is not JSON");
      return;
    }
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

// A property of an object value, or null when absent.
GObjectPtr<JSCValue> property(JSCValue* object, const char* name) {
  if (!jsc_value_object_has_property(object, name))
    return {};
  return GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
}

std::string to_json(JSCValue* value) {
  GCharPtr json(jsc_value_to_json(value, 0));
  JSCContext* context = jsc_value_get_context(value);
  if (jsc_context_get_exception(context))
    jsc_context_clear_exception(context);
  if (!json)
    return "null";
  return json.get();
}

}  // namespace

// Script messages reach this side as plain objects: an ArrayBuffer or typed array
// arrives as {} or {"0": ...}. The page-side wrapper marks such arguments first.
// A message that cannot be copied (a function, a symbol) never reaches this side and
// its promise would never settle: the wrapper rejects it instead.
const char* bridge_user_script() {
  return "(() => {"
         "  const handler = window.webkit && window.webkit.messageHandlers &&"
         "                  window.webkit.messageHandlers.wenu;"
         "  if (!handler) return;"
         "  const post = handler.postMessage.bind(handler);"
         "  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);"
         "  const send = (message) => {"
         "    if (message && typeof message === 'object' && isBytes(message.args))"
         "      return post({command: message.command, args: null, bytes: true});"
         "    try { structuredClone(message); } catch (e) {"
         "      const command = message && typeof message === 'object' ? message.command : null;"
         "      return Promise.reject(new Error(typeof command === 'string' && command"
         "        ? 'command ' + command + ' cannot be sent: its message holds a value that'"
         "          + ' cannot be copied'"
         "        : 'the message names no command'));"
         "    }"
         "    return post(message);"
         "  };"
         "  Object.defineProperty(handler, 'postMessage', {"
         "    value: send, writable: false, configurable: false });"
         "})();";
}

void receive_script_message(App::Impl& app, const std::shared_ptr<ShellWindow>& window,
                            JSCValue* value, WebKitScriptMessageReply* reply) {
  auto channel = std::make_shared<ReplyChannel>(reply, jsc_value_get_context(value));

  std::string command;
  GObjectPtr<JSCValue> args;
  bool bytes = false;
  if (jsc_value_is_object(value)) {
    GObjectPtr<JSCValue> flag = property(value, "bytes");
    bytes = flag && jsc_value_is_boolean(flag.get()) && jsc_value_to_boolean(flag.get());
    GObjectPtr<JSCValue> name = property(value, "command");
    if (name && jsc_value_is_string(name.get())) {
      GCharPtr text(jsc_value_to_string(name.get()));
      command = text ? text.get() : "";
    }
    args = property(value, "args");
  }
  if (command.empty()) {
    channel->answer(false, "the message names no command");
    return;
  }
  if (!on_app_origin(webkit_web_view_get_uri(window->web_view()))) {
    channel->answer(false, "command " + command + " not allowed from this page's origin");
    return;
  }
  const auto& allowed = app.context.config.command_windows;
  if (std::find(allowed.begin(), allowed.end(), window->label()) == allowed.end()) {
    channel->answer(false, "command " + command + " not allowed on window " + window->label());
    return;
  }

  CallArgs call_args;
  if (bytes ||
      (args && (jsc_value_is_array_buffer(args.get()) || jsc_value_is_typed_array(args.get())))) {
    call_args.json.clear();
    call_args.bytes = true;
  } else if (!args || jsc_value_is_undefined(args.get())) {
    call_args.json = "{}";
  } else {
    call_args.json = to_json(args.get());
  }

  Reply answer = [channel](bool ok, std::string payload) { channel->answer(ok, payload); };
  app.dispatch(
      App::Impl::PendingCall{std::move(command), std::move(call_args), window, std::move(answer)});
}

void App::Impl::dispatch(PendingCall call) {
  pending.push_back(std::move(call));
  if (dispatching)
    return;  // a call is running further up this stack: it drains the queue
  dispatching = true;
  while (!pending.empty()) {
    PendingCall next = std::move(pending.front());
    pending.pop_front();
    Invoke invoke(next.command, std::move(next.args), &states, next.window, next.reply);
    bool handled = true;
    try {
      handled = handler ? handler(invoke) : false;
    } catch (const std::exception& e) {
      invoke.reject("command " + next.command + " failed: " + e.what());
    }
    if (!invoke.answered()) {
      invoke.reject(handled ? no_answer_text(next.command) : not_found_text(next.command));
    }
  }
  dispatching = false;
}

}  // namespace wenu_shell
