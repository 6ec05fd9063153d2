/*
 * Edits a room's power levels and asks the server to upgrade a room. Changing one user's level
 * fetches the current content from the server, edits that user's entry in the JSON and sends the
 * whole content back as a new state event. Two number rules apply: a level the caller asks for is
 * refused when out of range, while a level read from existing content is clamped into range.
 */
#include "core/room_admin/power_levels.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "core/room_admin/state_writer.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"
#include "sdk/room_actions/room_data_requests.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

std::int64_t clamp_matrix(std::int64_t value) {
  return std::clamp(value, -kMaxMatrixInt, kMaxMatrixInt);
}

// "1" to "12", or 1 to 32 ASCII letters, digits, '.' and '-'.
bool is_room_version(const std::string& text) {
  if (text.empty() || text.size() > 32)
    return false;
  // The parameter is unsigned char because std::isalnum is undefined for the negative values a
  // plain char can hold for non-ASCII bytes.
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
}

}  // namespace

std::optional<std::int64_t> level_from_number(double number) {
  // NaN would pass both range comparisons below, and casting it to an integer is undefined.
  // Infinities need no check of their own, as the range test refuses them.
  if (std::isnan(number))
    return std::nullopt;
  // Rounds toward zero before the range test, so 50.9 gives 50 and -0.5 gives 0.
  const double truncated = std::trunc(number);
  if (truncated > static_cast<double>(kMaxMatrixInt) ||
      truncated < -static_cast<double>(kMaxMatrixInt))
    return std::nullopt;
  return static_cast<std::int64_t>(truncated);
}

std::optional<std::int64_t> clamped_level(const JsonValue& value) {
  if (value.is_number_integer()) {
    // is_number_integer is also true for unsigned values. These are capped while still unsigned,
    // because one above the signed 64-bit range would turn negative in the cast.
    if (value.is_number_unsigned())
      return clamp_matrix(static_cast<std::int64_t>(
          std::min<std::uint64_t>(value.get<std::uint64_t>(), kMaxMatrixInt)));
    return clamp_matrix(value.get<std::int64_t>());
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // std::clamp does not remove NaN, so it has to be caught before the cast.
    if (std::isnan(number))
      return std::nullopt;
    // Unlike level_from_number, a number out of range gives the nearest bound: 1e300 becomes
    // kMaxMatrixInt, while -2.7 becomes -2.
    return static_cast<std::int64_t>(std::clamp(std::trunc(number),
                                                -static_cast<double>(kMaxMatrixInt),
                                                static_cast<double>(kMaxMatrixInt)));
  }
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    std::int64_t parsed = 0;
    // from_chars accepts no leading space or plus sign, and the end check refuses trailing text:
    // "50" gives 50, while " 50", "+50" and "50x" give no level.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc() && end == text.data() + text.size())
      return clamp_matrix(parsed);
    // The parse leaves no usable value on overflow, so the sign is read from the text to choose
    // the bound.
    if (error == std::errc::result_out_of_range)
      return text.starts_with('-') ? -kMaxMatrixInt : kMaxMatrixInt;
  }
  return std::nullopt;
}

JsonValue with_user_level(JsonValue content, const std::string& user_id, std::int64_t level) {
  // Content of another type is replaced by an empty object, because indexing an array, say, by key
  // would throw.
  if (!content.is_object())
    content = JsonValue::object();
  const auto found_default = content.find("users_default");
  // A missing or unreadable default counts as 0, while a default given as the text "10" is read as
  // 10.
  const auto users_default =
      found_default != content.end() ? clamped_level(*found_default).value_or(0) : 0;
  // Indexing creates a null member when "users" is missing, which the next check turns into an
  // empty object.
  auto& users = content["users"];
  if (!users.is_object())
    users = JsonValue::object();
  // A user at the default level needs no entry. With a default of 0, level 0 removes the user's
  // entry and level 50 stores one; removing an entry that is not there does nothing.
  if (level == users_default)
    users.erase(user_id);
  else
    users[user_id] = level;
  return content;
}

awaitable<rooms::CoreResult> set_power_levels(std::shared_ptr<sdk::client::Client> client,
                                              std::string room_id, JsonValue content) {
  // The content goes on as given: the range rules for single levels are not applied here.
  co_return co_await send_state_event(std::move(client), std::move(room_id), "m.room.power_levels",
                                      "", std::move(content));
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
awaitable<rooms::CoreResult> set_power_level(std::shared_ptr<sdk::client::Client> client,
                                             std::string room_id, std::string user_id,
                                             double number) {
  // The user id and the level are checked before the room is looked up, so with several bad
  // arguments the first in that order decides the error.
  auto user = client::parse_user_id(user_id);
  if (!user)
    co_return unexpected(std::move(user.error()));
  const auto level = level_from_number(number);
  if (!level)
    co_return unexpected(rpc::CoreError::invalid_id("power level out of range"));
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto current = co_await sdk::room_actions::fetch_state_request(client->api(), (*room)->room_id(),
                                                                 "m.room.power_levels", "");
  if (!current)
    co_return unexpected(rpc::core_error_from_sdk(current.error()));
  // The result has two layers: the outer tells whether the fetch worked, the inner is empty when
  // there is no such event, and it is dereferenced below.
  if (!*current)
    co_return unexpected(
        rpc::CoreError::sdk("power levels error: the room has no power levels to change"));
  // Rooms whose creators hold unlimited power never list them among the users.
  auto stored = co_await sdk::room_actions::room_power_levels(*client, **room);
  // This check uses the locally read levels and is skipped when they cannot be read; the server
  // then has the last word.
  if (stored && stored->privileged_creators.contains(user->as_string()))
    co_return unexpected(
        rpc::CoreError::sdk("power levels error: a creator's power cannot be changed"));
  // Builds on the fetched content, not on the locally read levels, so that the other fields go
  // back as the server gave them.
  auto content = with_user_level(std::move(**current), user->as_string(), *level);
  co_return co_await send_state_event(std::move(client), std::move(room_id), "m.room.power_levels",
                                      "", std::move(content));
}
#pragma GCC diagnostic pop

awaitable<Expected<std::string, rpc::CoreError>> upgrade_room(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string new_version) {
  if (!is_room_version(new_version))
    co_return unexpected(rpc::CoreError::invalid_id("not a room version: " + new_version));
  // The id is only parsed, not looked up, so the client need not hold the room.
  auto parsed = client::parse_room_id(room_id);
  if (!parsed)
    co_return unexpected(std::move(parsed.error()));
  auto replacement = co_await sdk::room_actions::upgrade_room_request(client->api(), *parsed,
                                                                      std::move(new_version));
  // This request fails with an HTTP error, hence a different converter from the one used for the
  // power-levels fetch.
  if (!replacement)
    co_return unexpected(rpc::core_error_from_http(replacement.error()));
  co_return std::move(*replacement);
}

}  // namespace halvorsine::room_admin
