/*
 * Checks what an account's stored configuration turns into, both as store settings and as
 * encryption settings. The first test swaps the process-wide client environment for a fixed data
 * directory, runs each form of passphrase through store_config_for and puts the environment back.
 * The second compares the encryption settings with the exclusion of insecure devices off and on.
 */
#include "core/client/store_config_for.hpp"

#include <gtest/gtest.h>

#include "core/client/build_client.hpp"
#include "core/client/client_environment.hpp"

namespace halvorsine::client {
namespace {

using sdk::client::EncryptionSettings;
using sdk::store::StoreKey;
using sdk::store::StorePassphrase;

// The canonical spelling of the bytes 0 to 31.
constexpr const char* kRawKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

enum class Secret { none, raw_key, passphrase };

Secret secret_kind(const sdk::store::StoreSettings& settings) {
  // The optional must be looked at first: the variant inside exists only when there is a secret.
  if (!settings.secret)
    return Secret::none;
  return std::holds_alternative<StoreKey>(*settings.secret) ? Secret::raw_key : Secret::passphrase;
}

TEST(StoreConfigFor, OpensTheLocationInTheDataDirectoryWithTheSecretThePassphraseRuleGives) {
  // The environment is shared by the whole process, so a copy is kept; tests that run later would
  // otherwise see this directory.
  const auto previous = client_environment();
  set_client_environment({"/var/lib/halvorsine-test", {}, false});
  // The raw key's 32 bytes take 44 Base64 characters. Cutting the last one, the padding, leaves
  // 43, which is no longer the canonical spelling and so counts as a passphrase instead of
  // failing.
  const std::vector<std::pair<std::optional<std::string>, Secret>> cases = {
      {std::nullopt, Secret::none},
      {kRawKey, Secret::raw_key},
      {std::string(kRawKey).substr(0, 43), Secret::passphrase},  // without its padding
      {"", Secret::passphrase},
      {"correct horse battery staple", Secret::passphrase},
  };
  for (const auto& [passphrase, expected] : cases) {
    const auto settings = store_config_for({"acct", passphrase, false});
    EXPECT_EQ(settings.data_directory, "/var/lib/halvorsine-test");
    EXPECT_EQ(settings.location, "acct");
    EXPECT_EQ(secret_kind(settings), expected) << passphrase.value_or("(none)");
    // std::get throws for a raw key, and without a secret there is nothing to dereference, so the
    // text is compared for passphrases only.
    if (expected == Secret::passphrase) {
      EXPECT_EQ(std::get<StorePassphrase>(*settings.secret).text(), *passphrase);
    }
  }
  set_client_environment(previous);
  // This holds only if the environment named no data directory before the test.
  EXPECT_EQ(store_config_for({"acct", std::nullopt, false}).data_directory,
            std::filesystem::current_path());
}

TEST(EncryptionSettingsFor, ExcludingInsecureDevicesChangesBothTrustSettings) {
  const auto shared = encryption_settings_for({"acct", std::nullopt, false});
  EXPECT_TRUE(shared.auto_enable_cross_signing);
  EXPECT_TRUE(shared.auto_enable_backups);
  EXPECT_EQ(shared.backup_download, EncryptionSettings::BackupDownload::after_decryption_failure);
  EXPECT_EQ(shared.room_key_recipients, EncryptionSettings::RoomKeyRecipients::all_devices);
  EXPECT_EQ(shared.decryption_trust, EncryptionSettings::DecryptionTrust::untrusted);

  auto strict = encryption_settings_for({"acct", std::nullopt, true});
  EXPECT_EQ(strict.room_key_recipients, EncryptionSettings::RoomKeyRecipients::identity_based);
  EXPECT_EQ(strict.decryption_trust, EncryptionSettings::DecryptionTrust::cross_signed_or_legacy);
  // With the two trust settings made equal again, comparing the whole objects shows that the flag
  // changed no other compared setting.
  strict.room_key_recipients = shared.room_key_recipients;
  strict.decryption_trust = shared.decryption_trust;
  EXPECT_EQ(strict, shared);  // nothing else differs
}

}  // namespace
}  // namespace halvorsine::client
