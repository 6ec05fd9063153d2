#pragma once

namespace halvorsine::sdk::client {

// How a client runs end-to-end encryption. The defaults are the cautious minimum; each
// account's client is given its own settings when it is built.
struct EncryptionSettings {
  // Set up cross-signing by itself after sign-in.
  bool auto_enable_cross_signing = false;
  // Turn on the server-side key backup by itself.
  bool auto_enable_backups = false;

  enum class BackupDownload { manual, after_decryption_failure };
  // When room keys are fetched from the key backup.
  BackupDownload backup_download = BackupDownload::manual;

  enum class RoomKeyRecipients { all_devices, identity_based };
  // Who room keys are shared with: every device, or only devices signed by their owner.
  RoomKeyRecipients room_key_recipients = RoomKeyRecipients::all_devices;

  enum class DecryptionTrust { untrusted, cross_signed_or_legacy };
  // Whose events are decrypted: any device's, or only those of cross-signed devices (and of
  // senders without any cross-signing identity).
  DecryptionTrust decryption_trust = DecryptionTrust::untrusted;

  friend bool operator==(const EncryptionSettings&, const EncryptionSettings&) = default;
};

}  // namespace halvorsine::sdk::client
