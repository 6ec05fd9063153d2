#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/records/server_info.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::auth {

// What lies behind the server a person typed (a server name or a homeserver URL): the
// homeserver's base URL and the sign-in methods it offers. Works on a throw-away client without
// a store; its requests go out one after another: discovery, the OAuth metadata, the supported
// versions (only for an OAuth server that offers the device-code grant), the login types.
// Fails with `wellKnownInvalid` when the server's discovery document is unreadable (and the
// text is no homeserver either), or when the login types of a discovered homeserver cannot be
// read; with `homeserver` for every other failure to reach one.
boost::asio::awaitable<Expected<records::ServerInfo, rpc::CoreError>> discover(std::string server);

}  // namespace halvorsine::auth
