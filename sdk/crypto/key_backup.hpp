#pragma once

#include <boost/asio/awaitable.hpp>
#include <set>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/crypto/crypto_bridge.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

// The traffic of the server-side key backup (`m.megolm_backup.v1.curve25519-aes-sha2`). The
// machine makes, keeps and uses the backup's key; these only carry its public parts and the
// encrypted room keys between it and the homeserver. The caller holds the encryption's request
// lock.
namespace halvorsine::sdk::crypto {

// Whether the server answered that it holds no such thing (M_NOT_FOUND).
bool not_found(const Error& error);

// Reads the account's current backup on the server and tells the machine whether there is
// one. With a backup whose key the crypto store holds, backing up resumes; with none at all
// and `create` set, a new backup is made: its key stays in the crypto store, its signed public
// description goes to the server. Answers whether the machine backs up now.
boost::asio::awaitable<Expected<bool, Error>> set_up_key_backup(const api::ApiClient& api,
                                                                const CryptoBridge& machine,
                                                                bool create);

// Stops backing up into the current backup and makes a new one under a new key, which becomes
// the server's current backup; every room key held here counts as not backed up again.
boost::asio::awaitable<Expected<Unit, Error>> replace_key_backup(const api::ApiClient& api,
                                                                 const CryptoBridge& machine);

// Uploads the room keys not yet backed up, batch by batch, until none is left. Answers false
// when the server's backup is gone or was replaced by another: the machine then stops backing
// up, and the caller sets the backup up again.
boost::asio::awaitable<Expected<bool, Error>> upload_room_keys(const api::ApiClient& api,
                                                               const CryptoBridge& machine);

// Fetches the keys of the room's `sessions` from the backup whose key the crypto store holds
// and imports them; answers the sessions whose key was imported. Without a stored backup key
// nothing is asked. A session the backup does not hold is skipped.
boost::asio::awaitable<Expected<std::set<std::string>, Error>> download_room_keys(
    const api::ApiClient& api, const CryptoBridge& machine, std::string room_id,
    std::set<std::string> sessions);

}  // namespace halvorsine::sdk::crypto
