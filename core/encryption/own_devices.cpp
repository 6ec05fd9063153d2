/*
 * Joins the homeserver's device list with the trust the local encryption holds for each device,
 * and sorts the result for display. The homeserver decides which devices appear; the encryption
 * only fills in their flags, so its failure lowers trust and does not fail the list. The stream
 * carries no data: it signals that something changed, and the listener has to read the list again.
 * It gives up its strong references before it waits, so that watching does not keep the client
 * alive.
 */
#include "core/encryption/own_devices.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/rpc/error_conversion.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/device_list.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/named_logger.hpp"

namespace halvorsine::encryption {
namespace {

using nlohmann::json;

// Where the device stream's failures are told: with the account methods that start it.
spdlog::logger& account_methods_log() {
  // Made once, at the first call, and shared by all later ones.
  static const auto logger = sdk::named_logger("halvorsine_core::rpc::client_account");
  return *logger;
}

// What the encryption knows of one device.
struct KnownDevice {
  bool locally_trusted = false;
  bool cross_signed_by_owner = false;
};

// What the encryption knows of the own devices, and whether this device is verified. A failed
// read leaves the map empty: every device then counts as unknown.
struct KnownDevices {
  std::map<std::string, KnownDevice> devices;
  bool this_device_verified = false;
};

// Makes blocking calls on the encryption, so own_devices runs it through run_blocking. The two
// reads are independent: this device's verified flag is kept even when the device list cannot be
// read.
KnownDevices read_known(const sdk::crypto::Encryption& encryption) {
  KnownDevices known;
  if (auto status = encryption.machine().status()) {
    // Parsing with exceptions off turns malformed text into a discarded value, which is not an
    // object, so the flag stays false.
    const auto parsed = json::parse(*status, nullptr, false);
    known.this_device_verified = parsed.is_object() && parsed.value("device_verified", false);
  }
  auto listed = encryption.machine().own_devices();
  if (!listed)
    return known;
  const auto parsed = json::parse(*listed, nullptr, false);
  if (!parsed.is_array())
    return known;
  for (const auto& device : parsed) {
    // Keyed by device id for the join; if an id is listed twice, the later entry replaces the
    // earlier.
    if (device.is_object() && device.contains("device_id"))
      known.devices[device.value("device_id", "")] = {device.value("locally_trusted", false),
                                                      device.value("cross_signed_by_owner", false)};
  }
  return known;
}

}  // namespace

void sort_devices(std::vector<records::DeviceInfo>& devices) {
  std::stable_sort(devices.begin(), devices.end(),
                   [](const records::DeviceInfo& a, const records::DeviceInfo& b) {
                     // Each key decides only when the two devices differ on it, which keeps this a
                     // strict weak ordering, as std::stable_sort requires.
                     if (a.is_current != b.is_current)
                       return a.is_current;
                     if (a.last_seen_ts.has_value() != b.last_seen_ts.has_value())
                       return a.last_seen_ts.has_value();
                     // Here both devices have a time or neither has. Without times the result is
                     // false both ways, so they count as equal and keep their order; with 1000 and
                     // 2000, the device seen at 2000 comes first.
                     return a.last_seen_ts && *a.last_seen_ts > *b.last_seen_ts;
                   });
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<std::vector<records::DeviceInfo>, rpc::CoreError>> own_devices(
    const client::ClientState& state) {
  const auto session = state.client->session();
  if (!session)
    co_return unexpected(rpc::CoreError::not_signed_in());
  const std::string& this_device = session->meta.device_id;

  KnownDevices known;
  // A failure to open the encryption is not returned: known stays empty and the devices are listed
  // as unverified.
  if (auto encryption = co_await state.client->encryption()) {
    // The lambda captures by reference, which holds because this coroutine waits for the work to
    // finish before encryption goes out of scope.
    auto read = [&] { return read_known(**encryption); };
    known = co_await sdk::client::run_blocking(read);
  }

  auto listed = co_await sdk::crypto::list_devices(state.client->api());
  if (!listed)
    co_return unexpected(rpc::core_error_from_http(listed.error()));
  std::vector<records::DeviceInfo> devices;
  for (auto& device : *listed) {
    records::DeviceInfo info;
    // Looked up before device_id is moved into info further down; afterwards the id could no
    // longer be relied on.
    const auto found = known.devices.find(device.device_id);
    // An empty session device id matches nothing, so no device is then marked as current.
    info.is_current = !this_device.empty() && device.device_id == this_device;
    info.cross_signed_by_owner =
        found != known.devices.end() && found->second.cross_signed_by_owner;
    // This device takes its verified flag from the encryption's own status. Another device counts
    // as verified when it is trusted locally or cross-signed by its owner, and as unverified when
    // the encryption does not know it.
    info.is_verified = info.is_current
                           ? known.this_device_verified
                           : found != known.devices.end() && (found->second.locally_trusted ||
                                                              found->second.cross_signed_by_owner);
    info.device_id = std::move(device.device_id);
    info.display_name = std::move(device.display_name);
    info.last_seen_ip = std::move(device.last_seen_ip);
    info.last_seen_ts = device.last_seen_ts;
    devices.push_back(std::move(info));
  }
  sort_devices(devices);
  co_return devices;
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> rename_device(
    const client::ClientState& state, std::string device_id, std::string name) {
  auto renamed = co_await sdk::crypto::rename_device(state.client->api(), std::move(device_id),
                                                     std::move(name));
  if (!renamed)
    co_return unexpected(rpc::core_error_from_http(renamed.error()));
  co_return Unit{};
}

boost::asio::awaitable<void> own_devices_stream(std::weak_ptr<client::ClientState> weak,
                                                std::function<void()> changed) {
  auto state = weak.lock();
  if (!state)
    co_return;
  auto client = state->client;
  // The state is needed only to reach the client; holding it longer would keep it alive for as
  // long as the stream waits.
  state.reset();
  if (!client->user_id()) {
    account_methods_log().error("devices stream failed: {}",
                                rpc::CoreError::not_signed_in().display_text());
    co_return;
  }
  auto encryption = co_await client->encryption();
  client.reset();
  if (!encryption) {
    account_methods_log().error("devices stream failed: {}",
                                rpc::core_error_from_sdk(encryption.error()).display_text());
    co_return;
  }
  auto changes = (*encryption)->own_device_changes().subscribe();
  // From here on only the subscription is held, so this stream does not keep the encryption alive,
  // and the encryption's going can end the loop below.
  encryption->reset();
  // The first item is the count as it stands: nothing has changed yet.
  if (!co_await changes.next())
    co_return;
  while (co_await changes.next())
    changed();
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::encryption
