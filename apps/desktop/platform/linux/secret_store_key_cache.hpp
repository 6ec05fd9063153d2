#pragma once

#include <string>

#include "sdk/store/store_key_cache.hpp"

namespace halvorsine::desktop {

// Keeps the stores' derived keys on the freedesktop Secret Service, beside the accounts'
// passphrases: one item per store, named by its location. Called from the core's threads, so
// it talks to the service synchronously; a failure is never more than a derivation at the next
// open, and no entry appears in a label, a log line or an error text.
class SecretStoreKeyCache : public sdk::store::StoreKeyCache {
 public:
  std::optional<std::string> find(const std::string& location) override;
  void keep(const std::string& location, const std::string& entry) override;
  void forget(const std::string& location) override;
};

}  // namespace halvorsine::desktop
