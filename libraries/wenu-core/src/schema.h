// The SQL batches every read-write connection runs: the engine's pragmas and the
// one schema of the dictation history.
#pragma once

#include <string_view>

namespace wenu {

// Run on every read-write connection the store opens.
inline constexpr std::string_view kPragmaBatch =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; "
    "PRAGMA checkpoint_fullfsync=ON; PRAGMA journal_size_limit=32768;";
inline constexpr std::string_view kSchemaBatch =
    "CREATE TABLE IF NOT EXISTS dictations(id INTEGER PRIMARY KEY, at REAL NOT NULL, text TEXT "
    "NOT NULL, app TEXT, bundle TEXT);\n"
    "        CREATE VIRTUAL TABLE IF NOT EXISTS dictations_fts USING fts5(text, app, "
    "content='dictations', content_rowid='id',\n"
    "            tokenize='unicode61 remove_diacritics 2');\n"
    "        CREATE TRIGGER IF NOT EXISTS dictations_indexed AFTER INSERT ON dictations BEGIN\n"
    "            INSERT INTO dictations_fts(rowid, text, app) VALUES (new.id, new.text, "
    "new.app);\n"
    "        END;";

}  // namespace wenu
