#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace halvorsine::client {

// Where each e-mail validation the client started wants its code submitted, as the server
// named it when it sent the mail; kept in memory by (client secret, session id) until the
// address is added. The lock is held only to look or to change.
class EmailSubmitUrls {
 public:
  void remember(const std::string& client_secret, const std::string& sid, std::string url) {
    std::lock_guard lock(mutex_);
    urls_[{client_secret, sid}] = std::move(url);
  }
  std::optional<std::string> find(const std::string& client_secret, const std::string& sid) const {
    std::lock_guard lock(mutex_);
    const auto found = urls_.find({client_secret, sid});
    return found == urls_.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  void forget(const std::string& client_secret, const std::string& sid) {
    std::lock_guard lock(mutex_);
    urls_.erase({client_secret, sid});
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> urls_;
};

}  // namespace halvorsine::client
