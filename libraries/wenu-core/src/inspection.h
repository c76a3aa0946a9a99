// A look at the connections of a reader and a handle, for the library's own tests.
#pragma once

#include <wenu/history.h>

#include "reader_state.h"

namespace wenu {

// Not to be used while another thread uses the reader or the handle.
struct HistoryInspection {
  static const DbConn& connection(const HistoryReader& reader) { return reader.inner_->conn; }
  static const DbConn* connection(const History& history) { return history.conn_.get(); }
};

inline const DbConn& connection(const HistoryReader& reader) {
  return HistoryInspection::connection(reader);
}
// The open read-write connection, if any.
inline const DbConn* connection(const History& history) {
  return HistoryInspection::connection(history);
}

}  // namespace wenu
