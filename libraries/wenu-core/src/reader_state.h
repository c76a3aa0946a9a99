// The state behind a reader: its connection and the lock that guards it.
#pragma once

#include <wenu/history.h>

#include <mutex>

#include "connection.h"

namespace wenu {

struct HistoryReader::Inner {
  explicit Inner(DbConn c) : conn(std::move(c)) {}
  std::mutex lock;
  DbConn conn;
};

}  // namespace wenu
