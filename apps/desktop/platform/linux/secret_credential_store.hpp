#pragma once

#include "apps/desktop/lib/shell_services.hpp"

namespace halvorsine::desktop {

// The credential store on the freedesktop Secret Service (libsecret): one item per key in the
// default collection. Secrets never appear in a label, a log line or an error text.
class SecretCredentialStore : public CredentialStore {
 public:
  void lookup(const std::string& key, CredentialDone done) override;
  void store(const std::string& key, const std::string& secret, CredentialDone done) override;
  void remove(const std::string& key, CredentialDone done) override;
};

}  // namespace halvorsine::desktop
