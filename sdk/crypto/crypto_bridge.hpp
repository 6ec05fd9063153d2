#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/store/store_secret.hpp"

namespace halvorsine::sdk::crypto {

// Whose room events are decrypted: any device's, or only cross-signed devices' (and those of
// senders without a cross-signing identity).
enum class SenderTrust : std::uint8_t { any = 0, cross_signed_or_legacy = 1 };

// The encryption state machine of one device, as the Rust bridge offers it: JSON text in and
// out (see sdk/crypto/bridge/src/lib.rs for each call's shapes). Every call blocks until the
// machine answered: call it from the blocking pool. Failures come back as local errors whose
// text names what failed and never holds a key. Thread-safe.
class CryptoBridge {
 public:
  // Opens the machine over the crypto store in `directory`, sealed with the account store's
  // secret (a raw key, or a passphrase), unsealed without one.
  static Expected<std::unique_ptr<CryptoBridge>, Error> open(
      const std::filesystem::path& directory, std::string_view user_id, std::string_view device_id,
      const std::optional<store::StoreSecret>& secret);

  ~CryptoBridge();
  CryptoBridge(const CryptoBridge&) = delete;
  CryptoBridge& operator=(const CryptoBridge&) = delete;

  std::string identity_keys() const;
  Expected<std::string, Error> receive_sync_changes(std::string_view changes_json,
                                                    SenderTrust trust) const;
  Expected<std::string, Error> outgoing_requests() const;
  Expected<Unit, Error> mark_request_as_sent(std::string_view id, std::string_view kind,
                                             std::string_view response_json) const;
  Expected<Unit, Error> update_tracked_users(std::string_view users_json) const;
  Expected<std::string, Error> missing_sessions(std::string_view users_json) const;
  // To-device messages of the application's own types, Olm-encrypted for chosen devices. What
  // crosses here may hold the message's secret content; never log it.
  Expected<std::string, Error> users_with_unknown_devices(std::string_view devices_json) const;
  Expected<std::string, Error> keys_query_for_users(std::string_view users_json) const;
  Expected<std::string, Error> encrypt_to_devices(std::string_view event_type,
                                                  std::string_view content_json,
                                                  std::string_view devices_json) const;
  Expected<std::string, Error> share_room_key(std::string_view room_id, std::string_view users_json,
                                              std::string_view settings_json) const;
  Expected<std::string, Error> encrypt_room_event(std::string_view room_id,
                                                  std::string_view event_type,
                                                  std::string_view content_json) const;
  Expected<std::string, Error> decrypt_room_event(std::string_view room_id,
                                                  std::string_view event_json,
                                                  SenderTrust trust) const;
  Expected<std::string, Error> bootstrap_cross_signing() const;
  Expected<std::string, Error> verification(std::string_view command_json) const;
  Expected<std::string, Error> receive_verification_event(std::string_view room_id,
                                                          std::string_view event_json) const;
  // Recovery: what crosses here holds the recovery key and sealed secrets; never log it.
  Expected<std::string, Error> recovery(std::string_view command_json) const;
  Expected<std::string, Error> trust(std::string_view command_json) const;
  Expected<std::string, Error> own_devices() const;
  Expected<std::string, Error> status() const;

  // The server-side key backup. Its key is made, kept and used inside the machine and its
  // crypto store; what crosses here is public (the backup's signed description, batches of
  // encrypted room keys).
  void note_backup_on_server(bool exists) const;
  Expected<bool, Error> resume_backup(std::string_view info_json) const;
  Expected<std::string, Error> new_backup_version() const;
  Expected<Unit, Error> activate_backup(std::string_view version) const;
  Expected<std::string, Error> backup_request() const;
  Expected<Unit, Error> disable_backup() const;
  Expected<std::string, Error> backup_download_version() const;
  Expected<bool, Error> import_backed_up_key(std::string_view room_id, std::string_view session_id,
                                             std::string_view key_data_json) const;

 private:
  struct Impl;
  explicit CryptoBridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// An attachment encrypted for upload: the ciphertext, and its key, IV and hash as the JSON of
// an encrypted-file record without `url`.
struct EncryptedAttachment {
  std::vector<std::uint8_t> ciphertext;
  std::string info_json;
};

Expected<EncryptedAttachment, Error> encrypt_attachment(std::span<const std::uint8_t> data);
// Checks the ciphertext's hash against the record before anything is answered.
Expected<std::vector<std::uint8_t>, Error> decrypt_attachment(
    std::span<const std::uint8_t> ciphertext, std::string_view file_json);

}  // namespace halvorsine::sdk::crypto
