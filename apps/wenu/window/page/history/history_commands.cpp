/*
 * The history command always answers an empty JSON array, and copy_history always rejects with "no
 * history"; both ignore their arguments.
 */
#include "page/history/history_commands.h"

namespace wenu_window {

void history_command(wenu_shell::Invoke& call, const AppState&, const std::string&) {
  call.resolve("[]");
}

void copy_history_command(wenu_shell::Invoke& call, const AppState&, std::int64_t) {
  call.reject("no history");
}

}  // namespace wenu_window
