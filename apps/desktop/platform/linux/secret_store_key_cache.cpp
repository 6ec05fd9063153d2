/*
 * Reads, writes and clears one Secret Service item per store location with blocking libsecret
 * calls, where a failed read looks like a missing entry and a failed write or clear passes
 * silently.
 */
#include "apps/desktop/platform/linux/secret_store_key_cache.hpp"

#include "apps/desktop/platform/linux/credential_schema.hpp"

namespace halvorsine::desktop {
namespace {

// The three methods must share this key, since an item is found only by the exact attribute it was
// stored under: /a gives store-key:/a.
std::string item_key(const std::string& location) {
  return "store-key:" + location;
}

}  // namespace

std::optional<std::string> SecretStoreKeyCache::find(const std::string& location) {
  GError* error = nullptr;
  gchar* entry = secret_password_lookup_sync(credential_schema(), nullptr, &error, "key",
                                             item_key(location).c_str(), nullptr);
  if (error)
    g_error_free(error);
  // Null means either no item or a failed call.
  if (!entry)
    return std::nullopt;
  std::string text(entry);
  secret_password_free(entry);  // wipes it
  return text;
}

void SecretStoreKeyCache::keep(const std::string& location, const std::string& entry) {
  const auto key = item_key(location);
  const std::string label = "Halvorsine: " + key;
  GError* error = nullptr;
  secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                             entry.c_str(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error)
    g_error_free(error);
}

void SecretStoreKeyCache::forget(const std::string& location) {
  GError* error = nullptr;
  secret_password_clear_sync(credential_schema(), nullptr, &error, "key",
                             item_key(location).c_str(), nullptr);
  if (error)
    g_error_free(error);
}

}  // namespace halvorsine::desktop
