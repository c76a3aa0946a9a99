// Work handed to the thread that runs the default main context.
#pragma once

#include <functional>

namespace wenu_shell {

// Runs fn from the default main context's loop, on whichever thread iterates it.
// Safe to call from any thread; fn runs once, later.
void post_to_main(std::function<void()> fn);

}  // namespace wenu_shell
