/*
 * Builds a profile card from three sources: the profile fields, the ignore list and the presence.
 * Only a failure to get the fields fails the card; an unreadable ignore list reads as not ignored,
 * and a failed presence as none. The status text goes through `custom_status_text`, which
 * `set_custom_status` also uses, so reading and writing share one limit.
 */
#include "core/profile/user_profile.hpp"

#include <chrono>

#include "core/client/cached_account_data.hpp"
#include "core/client/identifiers.hpp"
#include "core/notifications/trim_white_space.hpp"
#include "core/profile/presence_service.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/answer_fields.hpp"
#include "sdk/api/profile_fields.hpp"

namespace halvorsine::profile {
namespace {

constexpr std::size_t kStatusCharacters = 128;

// The first `count` characters (Unicode scalar values) of UTF-8 text.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte begins a character.
    const bool starts_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    // Stops at the character after the last one kept, so none is split. With count 1, "éa" has
    // starts at bytes 0 and 2, and the cut at 2 keeps both bytes of "é". Text of `count`
    // characters or fewer falls through whole.
    if (starts_character && seen++ == count)
      return text.substr(0, at);
  }
  return text;
}

std::optional<std::string> string_member(const nlohmann::json& profile, const char* name) {
  const auto* value = sdk::api::string_field(profile, name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

bool is_not_found(const sdk::Error& error) {
  // Null when the error carries no Matrix error, which then does not count as "not found".
  const auto* matrix = error.matrix_error();
  return matrix && matrix->errcode == "M_NOT_FOUND";
}

boost::asio::awaitable<bool> is_ignored(std::shared_ptr<sdk::client::Client> client,
                                        const std::string& user_id) {
  auto list = co_await client::cached_account_data(std::move(client), "m.ignored_user_list");
  // A failed read and an absent list both answer false, so the card is built without them.
  if (!list || !*list)
    co_return false;
  const nlohmann::json& content = ***list;
  const auto users = content.find("ignored_users");
  co_return users != content.end() && users->is_object() && users->contains(user_id);
}

}  // namespace

std::string custom_status_text(std::string_view text) {
  // Trimming comes first, so that leading white space does not use up the 128 characters.
  return first_characters(notifications::trim_white_space(text), kStatusCharacters);
}

std::optional<records::CustomStatus> custom_status_from_json(const nlohmann::json* value,
                                                             std::uint64_t now) {
  if (!value || !value->is_object())
    return std::nullopt;
  const auto* text = sdk::api::string_field(*value, "text");
  if (!text)
    return std::nullopt;
  auto kept = custom_status_text(*text);
  if (kept.empty())
    return std::nullopt;
  records::CustomStatus status{std::move(kept), std::nullopt};
  const auto expiry = value->find("expires_at");
  // Only a whole number of at least zero is an expiry; any other value means none.
  if (expiry != value->end() && expiry->is_number_integer() &&
      (expiry->is_number_unsigned() || expiry->get<std::int64_t>() >= 0)) {
    // Negative numbers were ruled out above; read as unsigned, -5 would wrap to a huge expiry that
    // is never reached.
    const auto at = expiry->get<std::uint64_t>();
    // An expiry equal to `now` has been reached, and drops the whole status, not just its expiry.
    if (now >= at)
      return std::nullopt;
    status.expires_at = at;
  }
  return status;
}

boost::asio::awaitable<Expected<nlohmann::json, rpc::CoreError>> fetch_profile_fields(
    const sdk::client::Client& client, const std::string& user_id) {
  auto id = client::parse_user_id(user_id);
  if (!id)
    co_return unexpected(std::move(id.error()));
  auto fields = co_await sdk::api::fetch_profile(client.api(), *id);
  // Without a signed-in user the optional is empty and equals no id, so the error stands.
  if (!fields && is_not_found(fields.error()) && client.user_id() == *id)
    co_return nlohmann::json::object();
  if (!fields)
    co_return unexpected(rpc::core_error_from_sdk(fields.error()));
  co_return std::move(*fields);
}

boost::asio::awaitable<Expected<records::UserProfile, rpc::CoreError>> build_user_profile(
    std::shared_ptr<sdk::client::Client> client, const std::string& user_id) {
  auto fields = co_await fetch_profile_fields(*client, user_id);
  if (!fields)
    co_return unexpected(std::move(fields.error()));
  records::UserProfile profile;
  profile.user_id = user_id;
  // The pointer is copied, not moved, because the presence request below still needs the client.
  profile.is_ignored = co_await is_ignored(client, user_id);
  profile.display_name = string_member(*fields, "displayname");
  profile.avatar_url = string_member(*fields, "avatar_url");
  const auto status = fields->find(kCustomStatusField);
  // A missing field is passed as null, which reads as no status.
  profile.custom_status =
      custom_status_from_json(status == fields->end() ? nullptr : &*status, now_ms());
  profile.presence = co_await fetch_presence(*client, user_id);
  co_return profile;
}

boost::asio::awaitable<Expected<records::UserProfile, rpc::CoreError>> load_own_profile(
    std::shared_ptr<sdk::client::Client> client) {
  const auto own = client->user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  // `own` was read before the client is moved away, and it lives in this coroutine until the
  // awaited one ends, as the id passed by reference requires.
  co_return co_await build_user_profile(std::move(client), own->as_string());
}

}  // namespace halvorsine::profile
