#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string_view>

#include "core/client/client_state.hpp"
#include "core/records/session.hpp"
#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

using RestoreOutcome = Expected<std::shared_ptr<ClientState>, rpc::CoreError>;

// Starts restoring an account before anyone asks for it: the shell starts the last restored
// account while the web process launches, so that its store is open (and its rooms read) by the
// time the page asks. One at a time; a second replaces the first.
void prepare_restore(boost::asio::any_io_executor executor, records::Session session,
                     records::StoreConfig store);

// The prepared restore's outcome, once it has finished, when it was started for exactly this
// session and store. A prepared restore of anything else is dropped (its store closed) and
// none answered, so that the caller restores as usual. None without a prepared restore.
boost::asio::awaitable<std::optional<RestoreOutcome>> take_prepared_restore(
    const records::Session& session, const records::StoreConfig& store);

// Drops a prepared restore of the store `location`: its client goes once it has finished.
// Answers what was dropped: expired once that client is gone and the store closed.
std::weak_ptr<const void> drop_prepared_restore(std::string_view location);

}  // namespace halvorsine::client
