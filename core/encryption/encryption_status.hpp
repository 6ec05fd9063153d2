#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/records/encryption_status.hpp"

namespace halvorsine::encryption {

// The account's encryption status as it stands. Never fails: without the encryption (not signed
// in, no store) recovery is "unknown" and every flag false.
boost::asio::awaitable<records::EncryptionStatus> compute_encryption_status(
    const client::ClientState& state);

// The status now, then each time it reads differently; ends when the client or its encryption
// goes.
boost::asio::awaitable<void> encryption_status_stream(
    std::weak_ptr<client::ClientState> state, std::function<void(records::EncryptionStatus)> send);

}  // namespace halvorsine::encryption
