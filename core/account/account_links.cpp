/*
 * Builds the addresses from two published documents: the authorization server's metadata for the
 * account page, and the discovery document for the homeserver. device_management_url takes the
 * page and its supported actions from the metadata and leaves the joining to
 * device_management_url_of, which is plain string work and needs no client. In the coroutines, a
 * missing document or field ends in nullopt, so a caller can't tell a failed lookup from an absent
 * value.
 */
#include "core/account/account_links.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/client/own_well_known.hpp"
#include "sdk/api/answer_fields.hpp"
#include "sdk/auth/authorization_server_metadata.hpp"

namespace halvorsine::account {
namespace {

// The device actions of the account page, most wanted first.
constexpr std::array<const char*, 4> kDeviceActions = {"org.matrix.device_delete",
                                                       "org.matrix.device_view",
                                                       "org.matrix.session_view", "session_view"};

// The order of kDeviceActions decides, not the order of `supported`: a page listing session_view
// before device_view still gets device_view.
std::string device_action(const std::vector<std::string>& supported) {
  for (const char* action : kDeviceActions)
    if (std::find(supported.begin(), supported.end(), action) != supported.end())
      return action;
  return kDeviceActions.front();
}

}  // namespace

boost::asio::awaitable<std::optional<std::string>> account_management_url(
    const sdk::client::Client& client) {
  auto metadata = co_await sdk::auth::get_authorization_server_metadata(client.api());
  if (!metadata)
    co_return std::nullopt;
  co_return metadata->account_management_uri;
}

std::string device_management_url_of(const std::string& account_page,
                                     const std::vector<std::string>& supported_actions,
                                     const std::string& device_id) {
  // A query placed after '#' would belong to the fragment, so the fragment is set aside here and
  // put back last. Without one, npos makes substr take the whole address.
  const auto fragment_at = account_page.find('#');
  std::string url = account_page.substr(0, fragment_at);
  // Only the part before the fragment is searched, so a '?' inside the fragment doesn't count as a
  // query.
  const char joint = url.find('?') == std::string::npos ? '?' : '&';
  url += joint;
  // Encoding keeps a device id such as "a b&c" one parameter: unencoded, its '&' would start
  // another.
  url += "action=" + sdk::api::percent_encode(device_action(supported_actions)) +
         "&device_id=" + sdk::api::percent_encode(device_id);
  if (fragment_at != std::string::npos)
    url += account_page.substr(fragment_at);
  return url;
}

boost::asio::awaitable<std::optional<std::string>> device_management_url(
    const sdk::client::Client& client, const std::string& device_id) {
  auto metadata = co_await sdk::auth::get_authorization_server_metadata(client.api());
  if (!metadata || !metadata->account_management_uri)
    co_return std::nullopt;
  co_return device_management_url_of(*metadata->account_management_uri,
                                     metadata->account_management_actions_supported, device_id);
}

boost::asio::awaitable<std::optional<std::string>> well_known_homeserver_url(
    const sdk::client::Client& client) {
  const auto document = co_await client::fetch_own_well_known(client);
  if (!document || !document->is_object())
    co_return std::nullopt;
  const auto* homeserver = sdk::api::object_field(*document, "m.homeserver");
  const auto* base_url = homeserver ? sdk::api::string_field(*homeserver, "base_url") : nullptr;
  if (!base_url)
    co_return std::nullopt;
  co_return *base_url;
}

}  // namespace halvorsine::account
