#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/records/json_value.hpp"
#include "core/records/sfu_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

// The publisher's delayed leave, which the call service may take over.
struct DelayedLeaveInfo {
  std::string delay_id;
  std::uint64_t timeout_ms = 0;
  std::string homeserver_url;  // without trailing "/"
};

struct SfuTokenRequest {
  std::optional<DelayedLeaveInfo> delayed_leave;
  std::string service_url;  // normalized
  std::string room_id;
  std::string user_id;
  std::string device_id;
  std::string membership_id;
  // The participant that publishes its own media on this service asks with the legacy form
  // first; a subscriber tries the current form first.
  bool publisher = false;
};

// The media server's address and an access token for it, obtained from the call service with
// a fresh OpenID token of the user. Only https services without user info are asked (plain
// http on loopback only under the tests' setting): the address may come from any member's
// room state, and the request carries the user's token.
boost::asio::awaitable<Expected<records::SfuConfig, rpc::CoreError>> fetch_sfu_config(
    std::shared_ptr<sdk::client::Client> client, SfuTokenRequest request);

// Access for a room without a call session: as publisher first, then as subscriber.
boost::asio::awaitable<Expected<records::SfuConfig, rpc::CoreError>> client_sfu_config(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string service_url);

// The claims inside a JWT (its second segment, unpadded base64url JSON); none when unreadable.
std::optional<records::JsonValue> jwt_claims(std::string_view jwt);

// Whether the core may send the user's OpenID token to this call service.
bool call_service_allowed(std::string_view service_url, bool loopback_http);

}  // namespace halvorsine::calls
