#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sdk/http/connection.hpp"
#include "sdk/http/request_url.hpp"

namespace halvorsine::sdk::http {

// Idle keep-alive connections, per origin. Requests take one out while they use it and give it
// back when the answer left it reusable; any number may be in use at once.
class ConnectionPool {
 public:
  ConnectionPool(std::size_t max_idle_per_origin, std::chrono::milliseconds max_idle_time);

  // The connection that became idle last, unless it has been idle too long; null when none.
  std::unique_ptr<Connection> take(const Origin& origin);

  // Keeps the connection for reuse; the oldest idle one is closed when there are too many.
  void give_back(const Origin& origin, std::unique_ptr<Connection> connection);

 private:
  struct Idle {
    std::unique_ptr<Connection> connection;
    Clock::time_point since;
  };

  const std::size_t max_idle_per_origin_;
  const std::chrono::milliseconds max_idle_time_;
  std::mutex mutex_;
  std::map<Origin, std::vector<Idle>> idle_;
};

}  // namespace halvorsine::sdk::http
