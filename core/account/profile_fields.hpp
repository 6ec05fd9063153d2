#pragma once

// The fields of a profile beyond name and avatar (extended profiles): any user's read, the
// signed-in user's written and deleted, and whether the server lets the user set one.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/records/shared_json.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// The value of one field of a user's profile; none when the profile has no such field.
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>> profile_field(
    const sdk::client::Client& client, const std::string& user_id, const std::string& field);

// "displayname", "m.tz" and "avatar_url" take a string only (anything else fails with nothing
// sent); every other field takes any JSON value, sent unchanged.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_profile_field(
    const sdk::client::Client& client, const std::string& field, records::JsonValue value);

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> delete_profile_field(
    const sdk::client::Client& client, const std::string& field);

// False when the server does not offer extended profiles at all, or when its profile-fields
// capability switches them off or leaves the field out; true otherwise, also when the
// capabilities cannot be read.
boost::asio::awaitable<Expected<bool, rpc::CoreError>> can_set_profile_field(
    const sdk::client::Client& client, const std::string& field);

// The judgement of a profile-fields capability object for one field.
bool capability_allows_field(const records::JsonValue& capability, const std::string& field);

}  // namespace halvorsine::account
