#pragma once

// A user's profile card as the server holds it: name, avatar and custom status, with presence
// and whether the signed-in user ignores them. Asked afresh on every call.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/user_profile.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::profile {

// The profile field that holds the custom status: {"text", "expires_at"}.
inline constexpr const char* kCustomStatusField = "org.halvorsine.status";

// A status text as it is kept: white space trimmed at both ends, then cut to its first 128
// characters (Unicode scalar values, not bytes).
std::string custom_status_text(std::string_view text);

// The custom status in a profile's "org.halvorsine.status" field: its text trimmed and cut to
// 128 characters; none for no value, a text that is not a string or only white space, or an
// expiry (milliseconds since the epoch) that `now_ms` has reached.
std::optional<records::CustomStatus> custom_status_from_json(const nlohmann::json* value,
                                                             std::uint64_t now_ms);

// Every field of a user's profile as the server sends them. A server may answer "not found" for
// a profile without any field: the signed-in user certainly exists, so theirs reads as empty;
// for anyone else it stays the error.
boost::asio::awaitable<Expected<nlohmann::json, rpc::CoreError>> fetch_profile_fields(
    const sdk::client::Client& client, const std::string& user_id);

boost::asio::awaitable<Expected<records::UserProfile, rpc::CoreError>> build_user_profile(
    std::shared_ptr<sdk::client::Client> client, const std::string& user_id);

// `notSignedIn` without a signed-in user.
boost::asio::awaitable<Expected<records::UserProfile, rpc::CoreError>> load_own_profile(
    std::shared_ptr<sdk::client::Client> client);

}  // namespace halvorsine::profile
