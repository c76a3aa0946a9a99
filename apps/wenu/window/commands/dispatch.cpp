#include "commands/dispatch.h"

#include "commands/actions.h"
#include "commands/app_state.h"
#include "commands/history/history_commands.h"
#include "commands/ready.h"
#include "commands/settings_page.h"
#include "commands/welcome_page.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace wenu_window {
namespace {

// What the shell must supply before a command's body runs, fetched in this order:
// the application state, the text argument, the integer argument, the calling window.
struct Needs {
  bool state;
  std::string_view text_key;  // empty: no text argument
  std::string_view int_key;   // empty: no integer argument
  bool window;
};

// What was fetched for one call.
struct Supplied {
  const AppState* state = nullptr;
  std::string text;
  std::int64_t number = 0;
  wenu_shell::Window window;
};

struct Command {
  std::string_view name;
  Needs needs;
  void (*body)(wenu_shell::Invoke& call, const Supplied& in);
};

constexpr Command kCommands[] = {
    // The settings page fetches the application state itself.
    {"settings",
     {.state = false, .text_key = {}, .int_key = {}, .window = false},
     [](wenu_shell::Invoke& call, const Supplied&) { settings_page(call); }},
    {"act",
     {.state = true, .text_key = "action", .int_key = {}, .window = false},
     [](wenu_shell::Invoke& call, const Supplied& in) { act_command(call, *in.state, in.text); }},
    {"history",
     {.state = true, .text_key = "query", .int_key = {}, .window = false},
     [](wenu_shell::Invoke& call, const Supplied& in) {
       history_command(call, *in.state, in.text);
     }},
    {"copy_history",
     {.state = true, .text_key = {}, .int_key = "id", .window = false},
     [](wenu_shell::Invoke& call, const Supplied& in) {
       copy_history_command(call, *in.state, in.number);
     }},
    {"welcome",
     {.state = true, .text_key = {}, .int_key = {}, .window = false},
     [](wenu_shell::Invoke& call, const Supplied& in) { welcome_command(call, *in.state); }},
    {"finish_welcome",
     {.state = true, .text_key = {}, .int_key = {}, .window = true},
     [](wenu_shell::Invoke& call, const Supplied& in) {
       finish_welcome_command(call, *in.state, in.window);
     }},
    {"ready",
     {.state = false, .text_key = {}, .int_key = {}, .window = true},
     [](wenu_shell::Invoke& call, const Supplied& in) { ready(call, in.window); }},
};

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

// Takes one fetch's value, or answers the call with the shell's error text.
template <typename T>
bool take(wenu_shell::Invoke& call, brinn::Result<T> fetched, T& out) {
  if (!fetched) {
    call.reject(fetched.error());
    return false;
  }
  out = std::move(*fetched);
  return true;
}

// Fetches what the command needs, in the order of `Needs`; false once a fetch has
// failed and been answered.
bool fetch(wenu_shell::Invoke& call, const Needs& needs, Supplied& in) {
  if (needs.state && !take(call, call.state<AppState>(kAppStateName), in.state))
    return false;
  if (!needs.text_key.empty() && !take(call, call.text_arg(needs.text_key), in.text))
    return false;
  if (!needs.int_key.empty() && !take(call, call.int_arg(needs.int_key), in.number))
    return false;
  if (needs.window && !take(call, call.window(), in.window))
    return false;
  return true;
}

}  // namespace

bool dispatch_command(wenu_shell::Invoke& call) {
  const Command* command = find_command(call.command());
  if (!command)
    return false;
  Supplied in;
  if (fetch(call, command->needs, in))
    command->body(call, in);
  return true;
}

}  // namespace wenu_window
