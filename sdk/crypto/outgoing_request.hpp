#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "sdk/api/api_client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::crypto {

// Where one request the encryption machine asked for goes: PUT or POST, and the path.
struct CryptoRequestTarget {
  bool put = false;  // else POST
  api::ApiPath path;
};
// None for an unknown kind.
std::optional<CryptoRequestTarget> crypto_request_target(const nlohmann::json& request);

// Sends one request the encryption machine asked for ({"id", "kind", "body", ...}, see
// `CryptoBridge::outgoing_requests`) and answers the homeserver's JSON answer. The values that
// go into the path (event types, transaction and room ids) pass through the
// path builder. An unknown kind fails before any request.
boost::asio::awaitable<Expected<nlohmann::json, Error>> send_crypto_request(
    const api::ApiClient& api, const nlohmann::json& request);

}  // namespace halvorsine::sdk::crypto
