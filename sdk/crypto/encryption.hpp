#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/client/encryption_settings.hpp"
#include "sdk/crypto/crypto_bridge.hpp"
#include "sdk/crypto/encrypted_to_device.hpp"
#include "sdk/crypto/identity_reset.hpp"
#include "sdk/crypto/recovery.hpp"
#include "sdk/crypto/request_lock.hpp"
#include "sdk/crypto/verification_requests.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/observable/observable_value.hpp"
#include "sdk/observable/subscriber.hpp"
#include "sdk/store/store_secret.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
struct StoreChanges;
}  // namespace halvorsine::sdk::rooms

namespace halvorsine::sdk::crypto {

// Who a room's key goes to, and how the room asks its key to be handled.
struct RoomKeyRecipients {
  std::vector<std::string> users;  // joined and invited members, the own user included
  std::string history_visibility = "shared";
  std::optional<std::uint64_t> rotation_period_ms;
  std::optional<std::uint64_t> rotation_period_msgs;
};

struct EncryptionParts {
  boost::asio::any_io_executor executor;
  std::shared_ptr<const api::ApiClient> api;  // authenticated as the device's user
  std::weak_ptr<rooms::RoomStore> rooms;
  client::EncryptionSettings settings;
};

// The end-to-end encryption of one signed-in device: its state machine (over the crypto store
// beside the account store) and the traffic it needs.
//
// - After each stored sync response, `after_sync` hands the machine what sync received for it,
//   sends the requests the machine asks for, and decrypts the room events that arrived. Events
//   whose key arrives later are decrypted again then. Decrypted events take the place of the
//   encrypted ones in the room store's cached timeline, so that every reader sees them; an
//   event that cannot be decrypted is left encrypted, with its cause noted.
// - `encrypt_room_event` makes sure the room's members' devices are known, have Olm sessions
//   and hold the room's current key, then encrypts.
// - The server-side key backup: after sync the account's backup is resumed (or made, when the
//   settings ask for it and there is none), new room keys are uploaded to it, and keys missing
//   for undecryptable events are fetched from it (when the settings ask for that).
//
// Thread-safe. Requests to the homeserver go one at a time.
class Encryption : public std::enable_shared_from_this<Encryption> {
 public:
  // Opens the machine of `user_id`'s device `device_id` over the crypto store in
  // `store_directory`, sealed with `secret` as the account store is. Blocking.
  static Expected<std::shared_ptr<Encryption>, Error> open(
      EncryptionParts parts, const std::filesystem::path& store_directory, std::string_view user_id,
      std::string_view device_id, const std::optional<store::StoreSecret>& secret);

  const CryptoBridge& machine() const { return *machine_; }
  const client::EncryptionSettings& settings() const { return parts_.settings; }
  // Whose room events are decrypted, as the settings ask.
  SenderTrust decryption_trust() const;

  // Counts the changes of the signed-in user's devices that key queries brought (new devices,
  // changed keys or trust); starts at 0.
  ObservableValue<std::uint64_t>& own_device_changes() { return own_device_changes_; }
  // Counts the turns after which the encryption's state may read differently (after each sync
  // and each key query); starts at 0. Readers compare what they read with what they had.
  ObservableValue<std::uint64_t>& state_changes() { return state_changes_; }

  // The verification requests that arrived, one batch per sync turn that brought any.
  ObservableValue<IncomingVerifications>& incoming_verifications() {
    return incoming_verifications_;
  }

  // Runs one verification command of the machine (see the bridge) and sends the messages it
  // answers, in order, before it returns; answers the machine's JSON. A failed sending fails.
  boost::asio::awaitable<Expected<std::string, Error>> verification(std::string command_json);

  // Recovery, one operation at a time. `enable_recovery` makes sure this device backs up into
  // the server's key backup (making one when there is none; failing when there is one whose
  // key this device does not hold), uploads the room keys held here, and stores the
  // cross-signing keys and the backup key in secret storage under a new recovery key, which it
  // answers. `reset_recovery_key` stores them again under a new key; the old one stops working.
  // `recover` opens secret storage with a recovery key or passphrase, imports the secrets,
  // signs this device and imports the whole key backup.
  boost::asio::awaitable<Expected<std::string, RecoveryFailure>> enable_recovery();
  boost::asio::awaitable<Expected<std::string, RecoveryFailure>> reset_recovery_key();
  boost::asio::awaitable<Expected<Unit, RecoveryFailure>> recover(std::string input);
  boost::asio::awaitable<Expected<bool, Error>> key_backup_exists_on_server();

  // Makes a new cross-signing identity in place of the account's (its recovery turn held, like
  // the recovery operations above) and answers it unpublished: the caller uploads it, with the
  // user's re-authentication when the server asks for one.
  boost::asio::awaitable<Expected<std::unique_ptr<IdentityReset>, RecoveryFailure>>
  start_identity_reset();

  boost::asio::awaitable<Expected<Unit, Error>> after_sync(
      std::shared_ptr<const rooms::StoreChanges> changes);

  // Asks the server for the current keys of these users (and tracks them from now on).
  boost::asio::awaitable<Expected<Unit, Error>> query_user_keys(std::vector<std::string> users);

  // Sends every request the machine asks for, until it asks for none.
  boost::asio::awaitable<Expected<Unit, Error>> send_outgoing_requests();

  // Decrypts the encrypted events among `events` (event JSON texts of the room loaded from the
  // server, outside the cached timeline), each in its place; keys missing are fetched from the
  // key backup first when the settings ask for it. Events that stay undecryptable carry their
  // cause, as cached ones do.
  boost::asio::awaitable<std::vector<std::string>> decrypt_loaded_events(
      std::string room_id, std::vector<std::string> events);

  // Sends `content` (JSON text) of `event_type` Olm-encrypted to each of `devices`. Users with
  // a device the machine does not know are queried first, and Olm sessions claimed where
  // missing. Answers the devices it was sent to; the others (no keys on the server, no key to
  // claim) are left out. The content may hold a secret: it is never logged.
  boost::asio::awaitable<Expected<std::vector<DeviceAddress>, Error>> send_to_devices(
      std::string event_type, std::string content, std::vector<DeviceAddress> devices);

  // The to-device events of the application's own types that arrive Olm-encrypted from now on,
  // one batch per sync turn that brought any; a follower that falls behind skips none.
  Subscriber<DecryptedToDeviceBatch> follow_decrypted_to_device();

  // The `m.room.encrypted` content (JSON text) of `content` (JSON text) of `event_type`.
  boost::asio::awaitable<Expected<std::string, Error>> encrypt_room_event(
      std::string room_id, RoomKeyRecipients recipients, std::string event_type,
      std::string content);

 private:
  friend class IdentityReset;

  Encryption(EncryptionParts parts, std::unique_ptr<CryptoBridge> machine, std::string user_id);

  // Writes a new secret-storage key with the secrets sealed under it (the bridge's answer)
  // and makes it the default; answers the recovery key.
  boost::asio::awaitable<Expected<std::string, RecoveryFailure>> store_new_recovery_key();

  boost::asio::awaitable<Expected<Unit, Error>> send_outgoing_locked();
  // Once per opening, when the settings ask for it: publishes a new cross-signing identity if
  // the account has none.
  boost::asio::awaitable<Expected<Unit, Error>> set_up_cross_signing();
  // Sends the requests of a JSON array in order, each marked as sent; stops at a failure.
  boost::asio::awaitable<Expected<Unit, Error>> send_each(const std::string& requests_json);
  boost::asio::awaitable<Expected<Unit, Error>> send_and_mark(const std::string& request_json);
  boost::asio::awaitable<Expected<Unit, Error>> share_room_key(const std::string& room_id,
                                                               const RoomKeyRecipients& recipients);
  // Queries the keys of the senders of verification requests whose device the machine did not
  // know, then hands those requests over again.
  boost::asio::awaitable<void> feed_after_query(RoomVerificationFeed& feed);
  // Hands the decrypted to-device events of one sync turn ({"sender", "sender_device",
  // "event"} each) to the followers.
  void publish_decrypted_to_device(const nlohmann::json& events);
  // Blocking: reads what the machine knows of the own devices and counts a change.
  void note_own_devices();
  bool machine_backs_up() const { return backs_up_.load(); }
  // Once per opening (until it succeeds): resumes the account's key backup, or makes one when
  // the settings ask for it and the account has none.
  boost::asio::awaitable<void> set_up_key_backup_once();
  // Fetches the room's missing keys from the key backup, each session at most once per
  // opening, and decrypts the cached events that waited for those that came; answers them.
  boost::asio::awaitable<std::set<std::string>> fetch_backed_up_keys(
      std::string room_id, std::set<std::string> sessions);

  const EncryptionParts parts_;
  const std::unique_ptr<CryptoBridge> machine_;
  const std::string user_id_;
  RequestLock requests_;
  RequestLock recovery_;
  ObservableValue<std::uint64_t> own_device_changes_{0};
  ObservableValue<std::uint64_t> state_changes_{0};
  ObservableValue<IncomingVerifications> incoming_verifications_;
  std::atomic<bool> cross_signing_checked_{false};
  std::atomic<bool> backup_set_up_{false};
  std::atomic<bool> backs_up_{false};
  std::mutex backup_mutex_;
  std::set<std::pair<std::string, std::string>> backup_asked_;  // room id, session id
  std::mutex to_device_mutex_;
  std::vector<std::weak_ptr<observable_detail::SubscriberQueue<DecryptedToDeviceBatch>>>
      to_device_followers_;
  std::mutex devices_mutex_;
  std::string own_devices_;  // the last list read
};

}  // namespace halvorsine::sdk::crypto
