/*
 * Keeps secrets in a map under one mutex and reports each result through the callback before the
 * method returns. Each callback runs after the lock is released, so it may call the store again
 * without a deadlock.
 */
#include "tests/devhost/memory_credential_store.hpp"

namespace halvorsine::devhost {

namespace {

desktop::CredentialResult succeeded() {
  desktop::CredentialResult result;
  result.ok = true;
  return result;
}

}  // namespace

void MemoryCredentialStore::lookup(const std::string& key, desktop::CredentialDone done) {
  // A missing key is still a success: ok is true and the secret keeps its default.
  auto result = succeeded();
  {
    std::lock_guard lock(mutex_);
    if (auto found = secrets_.find(key); found != secrets_.end())
      result.secret = found->second;
  }
  done(std::move(result));
}

void MemoryCredentialStore::store(const std::string& key, const std::string& secret,
                                  desktop::CredentialDone done) {
  {
    std::lock_guard lock(mutex_);
    secrets_[key] = secret;
  }
  done(succeeded());
}

void MemoryCredentialStore::remove(const std::string& key, desktop::CredentialDone done) {
  {
    std::lock_guard lock(mutex_);
    secrets_.erase(key);
  }
  done(succeeded());
}

}  // namespace halvorsine::devhost
