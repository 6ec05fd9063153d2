#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/client/build_client.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// A throw-away client without a store or a session, for questions asked before sign-in.
// `homeserver` is a server name or a homeserver URL. Every failure is `homeserver`.
boost::asio::awaitable<Expected<client::SdkClient, rpc::CoreError>> build_unauthenticated_client(
    std::string homeserver);

}  // namespace halvorsine::account
