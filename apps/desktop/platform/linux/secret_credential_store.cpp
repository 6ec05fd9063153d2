/*
 * Keeps secrets in the desktop's Secret Service through libsecret, without blocking the caller.
 * Each method starts an asynchronous call and passes a heap copy of the caller's callback as its
 * user data. The matching completion function takes that copy back, finishes the call and reports
 * one CredentialResult.
 */
#include "apps/desktop/platform/linux/secret_credential_store.hpp"

#include "apps/desktop/platform/linux/credential_schema.hpp"

namespace halvorsine::desktop {

namespace {

// Takes over `error` and frees it once its message has been copied.
CredentialResult failure(GError* error) {
  CredentialResult result;
  result.error = std::string("credential store: ") + (error ? error->message : "unknown error");
  if (error)
    g_error_free(error);
  return result;
}

void looked_up(GObject*, GAsyncResult* async_result, gpointer data) {
  // Owning the callback here frees it on both the error and the success path.
  std::unique_ptr<CredentialDone> done(static_cast<CredentialDone*>(data));
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_finish(async_result, &error);
  if (error) {
    (*done)(failure(error));
    return;
  }
  CredentialResult result;
  result.ok = true;
  // A key with nothing stored is still a success: ok is true and the secret stays unset.
  if (secret) {
    result.secret = std::string(secret);
    secret_password_free(secret);
  }
  (*done)(std::move(result));
}

void stored(GObject*, GAsyncResult* async_result, gpointer data) {
  std::unique_ptr<CredentialDone> done(static_cast<CredentialDone*>(data));
  GError* error = nullptr;
  secret_password_store_finish(async_result, &error);
  if (error) {
    (*done)(failure(error));
    return;
  }
  (*done)(CredentialResult{true, std::nullopt, {}});
}

void removed(GObject*, GAsyncResult* async_result, gpointer data) {
  std::unique_ptr<CredentialDone> done(static_cast<CredentialDone*>(data));
  GError* error = nullptr;
  secret_password_clear_finish(async_result, &error);  // false without error: nothing stored
  if (error) {
    (*done)(failure(error));
    return;
  }
  (*done)(CredentialResult{true, std::nullopt, {}});
}

}  // namespace

void SecretCredentialStore::lookup(const std::string& key, CredentialDone done) {
  // The null after the key ends the attribute list.
  secret_password_lookup(credential_schema(), nullptr, looked_up,
                         new CredentialDone(std::move(done)), "key", key.c_str(), nullptr);
}

void SecretCredentialStore::store(const std::string& key, const std::string& secret,
                                  CredentialDone done) {
  // The label is the readable name of the entry: key "account:7" becomes "Halvorsine: account:7".
  // Lookups match the "key" attribute, not this text.
  const std::string label = "Halvorsine: " + key;
  secret_password_store(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                        secret.c_str(), nullptr, stored, new CredentialDone(std::move(done)), "key",
                        key.c_str(), nullptr);
}

void SecretCredentialStore::remove(const std::string& key, CredentialDone done) {
  // Removing a key that was never stored also reports success, through removed.
  secret_password_clear(credential_schema(), nullptr, removed, new CredentialDone(std::move(done)),
                        "key", key.c_str(), nullptr);
}

}  // namespace halvorsine::desktop
