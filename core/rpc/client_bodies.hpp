#pragma once

// The bodies of the `HalvorClient` methods of the client module: reading the account's session
// and stored account data, starting and stopping sync, adopting a newer session, signing out, and
// sniffing a file's type.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/records/session.hpp"
#include "core/records/shared_json.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/request.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_start_sync(
    std::shared_ptr<HalvorClient> client);
Expected<NullResult, CoreError> rpc_client_stop_sync(std::shared_ptr<HalvorClient> client);
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, CoreError>>
rpc_client_cached_account_data(std::shared_ptr<HalvorClient> client, std::string type);
Expected<NullResult, CoreError> rpc_client_adopt_session(std::shared_ptr<HalvorClient> client,
                                                         records::Session session);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_logout(
    std::shared_ptr<HalvorClient> client);
// Called without an object.
std::optional<std::string> rpc_client_sniff_mime_type(Blob bytes);

}  // namespace halvorsine::rpc
