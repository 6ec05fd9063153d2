#pragma once

#include <map>
#include <mutex>
#include <string>

#include "apps/desktop/lib/shell_services.hpp"

namespace halvorsine::devhost {

// The dev host's stand-in for the system's protected credential store: secrets live in memory
// for one launch and are gone when it ends. Answers at once, on the calling thread.
class MemoryCredentialStore : public desktop::CredentialStore {
 public:
  void lookup(const std::string& key, desktop::CredentialDone done) override;
  void store(const std::string& key, const std::string& secret,
             desktop::CredentialDone done) override;
  void remove(const std::string& key, desktop::CredentialDone done) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> secrets_;
};

}  // namespace halvorsine::devhost
