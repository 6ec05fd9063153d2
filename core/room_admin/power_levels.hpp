#pragma once

// Who may do what in a room (`m.room.power_levels`), and replacing a room by an upgraded one.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/records/json_value.hpp"
#include "core/rooms/core_result.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_admin {

// The integers a Matrix event may carry: ±(2^53 − 1).
inline constexpr std::int64_t kMaxMatrixInt = 9007199254740991;

// A level from the page: truncated toward zero, saturated at the ends of 64 bits; none when
// it lies outside the Matrix integer range (NaN included).
std::optional<std::int64_t> level_from_number(double number);

// A number from a power-levels content (an integer, or an integer written as text in old
// rooms) clamped into the Matrix integer range; none for anything else.
std::optional<std::int64_t> clamped_level(const records::JsonValue& value);

// The content with the user's entry set to `level`, or removed when `level` is the content's
// `users_default` (0 when it has none).
records::JsonValue with_user_level(records::JsonValue content, const std::string& user_id,
                                   std::int64_t level);

// Sends the content unchanged.
boost::asio::awaitable<rooms::CoreResult> set_power_levels(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, records::JsonValue content);

// Changes one user's level on top of the power levels the server holds now, so that a stale
// local copy never overwrites someone else's level.
boost::asio::awaitable<rooms::CoreResult> set_power_level(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string user_id,
    double level);

// Answers the replacement room's id; the room need not be one the client knows.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> upgrade_room(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string new_version);

}  // namespace halvorsine::room_admin
