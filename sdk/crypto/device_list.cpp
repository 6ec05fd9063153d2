/*
 * Lists the account's devices and renames one of them through the homeserver's client API. An
 * error comes only from the request itself; a listing of unexpected shape yields fewer or emptier
 * records instead. Both coroutines hold the ApiClient by reference, so it has to outlive them.
 */
#include "sdk/crypto/device_list.hpp"

#include <nlohmann/json.hpp>

#include "sdk/rooms/json_integer.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

// A member that is missing, null or of another type counts as absent.
std::optional<std::string> text_member(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

boost::asio::awaitable<Expected<std::vector<ServerDevice>, Error>> list_devices(
    const api::ApiClient& api) {
  auto answer = co_await api.get(api::ApiPath("/_matrix/client/v3/devices"));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  std::vector<ServerDevice> devices;
  const auto listed = answer->find("devices");
  // An answer without a device array is an empty list, not an error.
  if (listed == answer->end() || !listed->is_array())
    co_return devices;
  for (const auto& entry : *listed) {
    if (!entry.is_object())
      continue;
    auto id = text_member(entry, "device_id");
    if (!id)
      continue;
    // Stays empty when the server gives no time, which keeps "unknown" apart from a time of 0.
    std::optional<std::uint64_t> seen;
    if (const auto ts = entry.find("last_seen_ts"); ts != entry.end())
      seen = rooms::non_negative_integer(*ts);
    devices.push_back({std::move(*id), text_member(entry, "display_name"),
                       text_member(entry, "last_seen_ip"), seen});
  }
  co_return devices;
}

boost::asio::awaitable<Expected<Unit, Error>> rename_device(const api::ApiClient& api,
                                                            std::string device_id,
                                                            std::string display_name) {
  auto path = api::ApiPath("/_matrix/client/v3/devices").segment(device_id);
  json body = {{"display_name", std::move(display_name)}};
  auto answer = co_await api.put(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::sdk::crypto
