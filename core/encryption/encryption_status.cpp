#include "core/encryption/encryption_status.hpp"

#include <nlohmann/json.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::encryption {
namespace {

using nlohmann::json;

// Blocking. Recovery: unknown before the first sync stored the account data; disabled without a
// default secret-storage key; enabled when every cross-signing key is held here as well, else
// incomplete.
records::EncryptionStatus read_status(const sdk::crypto::Encryption& encryption,
                                      sdk::rooms::RoomStore* rooms) {
  records::EncryptionStatus status;
  json machine = json::object();
  if (auto read = encryption.machine().status()) {
    machine = json::parse(*read, nullptr, false);
    if (!machine.is_object())
      machine = json::object();
  }
  status.device_verified = machine.value("device_verified", false);
  status.backup_enabled = machine.value("backup_enabled", false);
  status.cross_signing_complete = machine.value("has_master", false) &&
                                  machine.value("has_self_signing", false) &&
                                  machine.value("has_user_signing", false);
  if (!rooms)
    return status;
  const auto synced = rooms->account_data("m.push_rules");
  if (!synced || !*synced)
    return status;
  const auto default_key = rooms->account_data("m.secret_storage.default_key");
  if (!default_key)
    return status;
  if (!*default_key)
    status.recovery = records::RecoveryState::kDisabled;
  else
    status.recovery = status.cross_signing_complete ? records::RecoveryState::kEnabled
                                                    : records::RecoveryState::kIncomplete;
  return status;
}

bool same(const records::EncryptionStatus& a, const records::EncryptionStatus& b) {
  return a.recovery == b.recovery && a.device_verified == b.device_verified &&
         a.backup_enabled == b.backup_enabled &&
         a.cross_signing_complete == b.cross_signing_complete;
}

boost::asio::awaitable<records::EncryptionStatus> status_of(
    const std::shared_ptr<sdk::crypto::Encryption>& encryption,
    const std::shared_ptr<sdk::rooms::RoomStore>& rooms) {
  auto read = [&] { return read_status(*encryption, rooms.get()); };
  co_return co_await sdk::client::run_blocking(read);
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<records::EncryptionStatus> compute_encryption_status(
    const client::ClientState& state) {
  auto encryption = co_await state.client->encryption();
  if (!encryption)
    co_return records::EncryptionStatus{};
  const auto rooms = state.client->room_store();
  co_return co_await status_of(*encryption, rooms);
}

boost::asio::awaitable<void> encryption_status_stream(
    std::weak_ptr<client::ClientState> weak, std::function<void(records::EncryptionStatus)> send) {
  auto state = weak.lock();
  if (!state)
    co_return;
  auto client = state->client;
  state.reset();
  auto opened = co_await client->encryption();
  if (!opened) {
    send(records::EncryptionStatus{});
    co_return;
  }
  auto encryption = std::move(*opened);
  auto changes = encryption->state_changes().subscribe();
  std::optional<records::EncryptionStatus> last;
  // The first item is the state as it stands; each later one may have changed it.
  while (co_await changes.next()) {
    const auto rooms = client->room_store();
    const auto status = co_await status_of(encryption, rooms);
    if (last && same(*last, status))
      continue;
    send(status);
    last = status;
  }
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::encryption
