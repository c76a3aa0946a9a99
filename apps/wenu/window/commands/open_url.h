// Opening a web link with the desktop's default handler.
#pragma once

#include <string>

namespace wenu_window {

// Starts `xdg-open link` (found through PATH, with this process's standard streams
// and environment) without waiting for it. A short-lived intermediate child starts
// it and is reaped at once, so the opener never stays behind as a zombie. A failure
// to start it is ignored.
void open_url(const std::string& link);

}  // namespace wenu_window
