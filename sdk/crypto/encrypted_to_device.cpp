// Olm-encrypted to-device messages of the application's own types: sending them to chosen
// devices, and handing the ones that arrived to their followers.

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/bridge_answer.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/crypto/outgoing_request.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

json addresses_json(const std::vector<DeviceAddress>& devices) {
  json addresses = json::array();
  for (const auto& device : devices)
    addresses.push_back({{"user_id", device.user_id}, {"device_id", device.device_id}});
  return addresses;
}

std::vector<std::string> users_of(const std::vector<DeviceAddress>& devices) {
  std::vector<std::string> users;
  for (const auto& device : devices)
    if (std::find(users.begin(), users.end(), device.user_id) == users.end())
      users.push_back(device.user_id);
  return users;
}

std::vector<DeviceAddress> devices_of(const json& addresses) {
  std::vector<DeviceAddress> devices;
  for (const auto& address : addresses)
    devices.push_back({address.value("user_id", ""), address.value("device_id", "")});
  return devices;
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<std::vector<DeviceAddress>, Error>> Encryption::send_to_devices(
    std::string event_type, std::string content, std::vector<DeviceAddress> devices) {
  auto self = shared_from_this();
  if (devices.empty())
    co_return std::vector<DeviceAddress>();
  const std::string addresses = addresses_json(devices).dump();
  const std::string users = json(users_of(devices)).dump();
  auto guard = co_await requests_.acquire();
  // Users not tracked yet are queried by what the machine asks for once they are tracked.
  auto track = [&] { return machine_->update_tracked_users(users); };
  if (auto tracked = co_await client::run_blocking(track); !tracked)
    co_return unexpected(std::move(tracked.error()));
  if (auto sent = co_await send_outgoing_locked(); !sent)
    co_return unexpected(std::move(sent.error()));
  // A device that joined since its user's list was last read is not known yet, although its
  // user's device list may not have been reported changed so far: ask for those users now.
  auto unknown = [&] {
    return parse_bridge_answer(machine_->users_with_unknown_devices(addresses));
  };
  auto stale = co_await client::run_blocking(unknown);
  if (!stale)
    co_return unexpected(std::move(stale.error()));
  if (!stale->empty()) {
    const std::string stale_users = stale->dump();
    auto build = [&] { return parse_bridge_answer(machine_->keys_query_for_users(stale_users)); };
    auto query = co_await client::run_blocking(build);
    if (!query)
      co_return unexpected(std::move(query.error()));
    if (auto queried = co_await send_and_mark(query->dump()); !queried)
      co_return unexpected(std::move(queried.error()));
  }
  auto missing = [&] { return parse_bridge_answer(machine_->missing_sessions(users)); };
  auto claim = co_await client::run_blocking(missing);
  if (!claim)
    co_return unexpected(std::move(claim.error()));
  if (!claim->is_null()) {
    if (auto claimed = co_await send_and_mark(claim->dump()); !claimed)
      co_return unexpected(std::move(claimed.error()));
  }
  auto encrypt = [&] {
    return parse_bridge_answer(machine_->encrypt_to_devices(event_type, content, addresses));
  };
  auto encrypted = co_await client::run_blocking(encrypt);
  if (!encrypted)
    co_return unexpected(std::move(encrypted.error()));
  const auto& request = (*encrypted)["request"];
  if (!request.is_null()) {
    // The machine made this request for the caller, not for itself: nothing to mark as sent.
    if (auto sent = co_await send_crypto_request(*parts_.api, request); !sent)
      co_return unexpected(std::move(sent.error()));
  }
  co_return devices_of((*encrypted)["sent_to"]);
}
#pragma GCC diagnostic pop

Subscriber<DecryptedToDeviceBatch> Encryption::follow_decrypted_to_device() {
  std::lock_guard lock(to_device_mutex_);
  auto queue = std::make_shared<observable_detail::SubscriberQueue<DecryptedToDeviceBatch>>(
      DecryptedToDeviceBatch());
  to_device_followers_.push_back(queue);
  return Subscriber<DecryptedToDeviceBatch>(std::move(queue));
}

void Encryption::publish_decrypted_to_device(const json& events) {
  if (!events.is_array() || events.empty())
    return;
  auto batch = std::make_shared<std::vector<DecryptedToDevice>>();
  for (const auto& item : events) {
    const auto& event = item.contains("event") ? item["event"] : json();
    if (!item.value("sender", json()).is_string() ||
        !item.value("sender_device", json()).is_string() || !event.is_object() ||
        !event.value("type", json()).is_string())
      continue;
    batch->push_back({item["sender"].get<std::string>(), item["sender_device"].get<std::string>(),
                      event["type"].get<std::string>(),
                      event.value("content", json::object()).dump()});
  }
  if (batch->empty())
    return;
  const DecryptedToDeviceBatch published = std::move(batch);
  const auto same = [&published] { return published; };
  std::lock_guard lock(to_device_mutex_);
  std::erase_if(to_device_followers_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : to_device_followers_) {
    if (auto queue = weak.lock())
      queue->push(published, std::numeric_limits<std::size_t>::max(), same);
  }
}

}  // namespace halvorsine::sdk::crypto
