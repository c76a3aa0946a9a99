// Stands in for the engine in the middle of a write: opens the database given as
// the only argument, begins a write transaction with one insert, prints "held",
// and keeps the transaction open until its standard input ends; then rolls back.
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return 3;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO dictations(at, text) VALUES (1, 'held');",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::printf("failed: %s\n", sqlite3_errmsg(db));
    return 4;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return 0;
}
