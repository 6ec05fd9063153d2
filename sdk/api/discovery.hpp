#pragma once

// Finding and probing a homeserver before sign-in: the discovery document of a server name and
// the versions a homeserver supports. Both are unauthenticated.

#include <boost/asio/awaitable.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/api/homeserver_url.hpp"
#include "sdk/ids/server_name.hpp"

namespace halvorsine::sdk::api {

struct SupportedVersions {
  std::vector<std::string> versions;
  std::map<std::string, bool>
      unstable_features;  // entries whose value is not a boolean are left out
};

// GET /_matrix/client/versions.
boost::asio::awaitable<Expected<SupportedVersions, Error>> get_supported_versions(
    const ApiClient& api);

// Where a server name's discovery document is asked for: the host of the server name, without
// its port, over https (or http when `plain_http`), e.g. "https://example.org/" for
// "example.org:8448".
HomeserverUrl discovery_base_url(const ids::ServerName& server_name, bool plain_http);

struct ClientWellKnown {
  HomeserverUrl homeserver;                        // m.homeserver base_url
  std::optional<std::string> identity_server_url;  // m.identity_server base_url, when given
};

struct WellKnownFailure {
  enum class Kind {
    not_found,       // 404: the server does not publish one
    request_failed,  // no answer, or another error status
    invalid,         // an answer came, but it is not a usable document
  };
  Kind kind;
  Error error;
};

// GET /.well-known/matrix/client on the client's base URL (see discovery_base_url). A document
// is usable when it is a JSON object whose m.homeserver base_url is an http(s) URL, and whose
// m.identity_server, if present, has a base_url text.
boost::asio::awaitable<Expected<ClientWellKnown, WellKnownFailure>> get_client_well_known(
    const ApiClient& api);

}  // namespace halvorsine::sdk::api
