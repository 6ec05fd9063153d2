#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/records/session.hpp"
#include "core/records/store_config.hpp"

namespace halvorsine::client {

// The last restored account without its secrets (no token, no passphrase): what the shell
// needs, with the secrets from the credential store, to start that account's restore at the
// next start while the page is still loading.
struct RestoreNote {
  records::Session session;    // its tokens empty
  records::StoreConfig store;  // its passphrase none
};

// Notes the account of a restore just made, in the data directory, readable only by the user.
// A failure to write only costs the next start its head start.
void write_restore_note(const records::Session& session, const records::StoreConfig& store);

// The note, when there is one that is whole and whose store directory is still there.
std::optional<RestoreNote> read_restore_note();

void remove_restore_note();

// The note's file.
std::filesystem::path restore_note_path();

}  // namespace halvorsine::client
