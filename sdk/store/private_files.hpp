#pragma once

#include <filesystem>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::store {

// The file modes of an account's store: its directory and everything in it readable by the
// owner only. Every store kept in an account's directory (the state store, the crypto store)
// goes through these before opening its files.

// Creates `directory` (not its parents) when missing, and sets it to 0700 and every file in it
// to 0600, whether it was just made or already existed with wider modes. Links inside are left
// alone (a link's mode says nothing, and following it could change a file elsewhere).
Expected<Unit, Error> make_private_directory(const std::filesystem::path& directory);

// Creates `file` empty with mode 0600 when missing, or sets an existing one to 0600. Called for
// a database file before SQLite opens it: SQLite makes the database's -wal and -shm files with
// the database file's mode, so they start private too.
Expected<Unit, Error> make_private_file(const std::filesystem::path& file);

}  // namespace halvorsine::sdk::store
