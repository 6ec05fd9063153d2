/*
 * Reads, writes and deletes single fields of user profiles, and judges whether a write is allowed.
 * Reading fetches the profile and picks one field out of it, while writing and deleting go to the
 * server under the client's own user id. The permission check asks for the supported versions,
 * then for the capabilities, and hands a capability it finds to capability_allows_field, which
 * needs no network. The setter does not run that check, so a caller who wants it must ask first.
 */
#include "core/account/profile_fields.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/profile/user_profile.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/discovery.hpp"
#include "sdk/api/profile_fields.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"

namespace halvorsine::account {
namespace {

// Extended profiles became stable with this version; before it, servers announce them with
// the unstable flags (the plain one, or the one marking the stable endpoints).
constexpr const char* kProfileFieldsVersion = "v1.16";
constexpr const char* kUnstableProfileFields = "uk.tcpip.msc4133";
constexpr const char* kUnstableProfileFieldsStable = "uk.tcpip.msc4133.stable";
constexpr const char* kProfileFieldsCapability = "m.profile_fields";
constexpr const char* kUnstableProfileFieldsCapability = "uk.tcpip.msc4133.profile_fields";

bool takes_string_only(const std::string& field) {
  return field == "displayname" || field == "avatar_url" || field == "m.tz";
}

// The type test must come before get_ref, which throws on an element that is not a string. The
// comparison is exact, so letter case counts.
bool holds_string(const records::JsonValue& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const records::JsonValue& element) {
    return element.is_string() && element.get_ref<const std::string&>() == text;
  });
}

bool offers_profile_fields(const sdk::api::SupportedVersions& supported) {
  const auto& versions = supported.versions;
  if (std::find(versions.begin(), versions.end(), kProfileFieldsVersion) != versions.end())
    return true;
  // A flag listed with the value false counts the same as one not listed.
  const auto on = [&](const char* flag) {
    const auto found = supported.unstable_features.find(flag);
    return found != supported.unstable_features.end() && found->second;
  };
  return on(kUnstableProfileFields) || on(kUnstableProfileFieldsStable);
}

}  // namespace

boost::asio::awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>> profile_field(
    const sdk::client::Client& client, const std::string& user_id, const std::string& field) {
  auto profile = co_await profile::fetch_profile_fields(client, user_id);
  if (!profile)
    co_return unexpected(std::move(profile.error()));
  // A profile that is not an object ends up at end() and is answered like a missing field. A field
  // that is present with a JSON null is still found, so the caller gets a value holding null, not
  // none.
  const auto value = profile->is_object() ? profile->find(field) : profile->end();
  if (value == profile->end())
    co_return std::optional<records::SharedJson>();
  co_return std::optional<records::SharedJson>(records::SharedJson(*value));
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_profile_field(
    const sdk::client::Client& client, const std::string& field, records::JsonValue value) {
  // The type is checked before the sign-in, so "m.tz" with the value 7 fails with "the field m.tz
  // takes a string, not number" even when nobody is signed in.
  if (takes_string_only(field) && !value.is_string())
    co_return unexpected(rpc::CoreError::sdk("the field " + field + " takes a string, not " +
                                             std::string(value.type_name())));
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  auto set = co_await sdk::api::set_profile_field(client.api(), *own, field, std::move(value));
  if (!set)
    co_return unexpected(rpc::core_error_from_sdk(set.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> delete_profile_field(
    const sdk::client::Client& client, const std::string& field) {
  const auto own = client.user_id();
  if (!own)
    co_return unexpected(rpc::CoreError::not_signed_in());
  auto deleted = co_await sdk::api::delete_profile_field(client.api(), *own, field);
  if (!deleted)
    co_return unexpected(rpc::core_error_from_sdk(deleted.error()));
  co_return Unit{};
}

bool capability_allows_field(const records::JsonValue& capability, const std::string& field) {
  if (!capability.is_object())
    return true;
  // Only a JSON false switches the fields off. A missing "enabled", or the text "false", falls
  // through to the lists.
  if (const auto enabled = capability.find("enabled");
      enabled != capability.end() && *enabled == false)
    return false;
  // An "allowed" array decides alone and "disallowed" is then not read: a field named in both is
  // allowed, and an empty "allowed" array permits nothing. A value that is not an array is passed
  // over.
  if (const auto allowed = capability.find("allowed");
      allowed != capability.end() && allowed->is_array())
    return holds_string(*allowed, field);
  if (const auto disallowed = capability.find("disallowed");
      disallowed != capability.end() && disallowed->is_array())
    return !holds_string(*disallowed, field);
  return true;
}

boost::asio::awaitable<Expected<bool, rpc::CoreError>> can_set_profile_field(
    const sdk::client::Client& client, const std::string& field) {
  auto supported = co_await sdk::api::get_supported_versions(client.api());
  if (!supported)
    co_return unexpected(rpc::core_error_from_http(supported.error()));
  if (!offers_profile_fields(*supported))
    co_return false;
  auto capabilities = co_await sdk::room_actions::capabilities_request(client.api());
  // Unlike the versions request above, a failure here is not reported: the server has already
  // shown that it offers the fields, so missing capabilities count as no restriction.
  if (!capabilities || !capabilities->is_object())
    co_return true;
  // The unstable name is looked up only when the stable one is absent; the two entries are not
  // merged.
  auto capability = capabilities->find(kProfileFieldsCapability);
  if (capability == capabilities->end())
    capability = capabilities->find(kUnstableProfileFieldsCapability);
  if (capability == capabilities->end())
    co_return true;
  co_return capability_allows_field(*capability, field);
}

}  // namespace halvorsine::account
