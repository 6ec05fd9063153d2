#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "sdk/api/homeserver_url.hpp"
#include "sdk/client/build_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/ids/server_name.hpp"

namespace halvorsine::sdk::http {
class HttpClient;
}

namespace halvorsine::sdk::client {

// Where the discovery document of a server name is asked for: `api::discovery_base_url`, unless
// a test points it at a local stand-in.
using DiscoveryLocator =
    std::function<api::HomeserverUrl(const ids::ServerName& server_name, bool plain_http)>;

struct ResolvedHomeserver {
  api::HomeserverUrl url;
  std::optional<ids::ServerName> server;  // the server name it was discovered from, if it was
};

// Finds the homeserver behind what a person typed: a server name (with or without "http://" or
// "https://", surrounding white space and trailing "/" ignored) or a homeserver URL.
// 1. A valid server name: its discovery document, over plain HTTP when the text began with
//    "http://" and over HTTPS otherwise, names the homeserver.
// 2. Otherwise, or when that fails: the text as a homeserver URL (for a server name: the chosen
//    scheme and the name), taken when it answers the supported-versions request.
// 3. Otherwise the discovery failure (`discovery_unreadable` when a document came but cannot be
//    used, else `discovery_failed`); for a text that is no server name, `invalid_server` or
//    `unreachable`.
boost::asio::awaitable<Expected<ResolvedHomeserver, BuildError>> resolve_homeserver(
    std::shared_ptr<http::HttpClient> http, std::string_view text, const DiscoveryLocator& locate);

}  // namespace halvorsine::sdk::client
