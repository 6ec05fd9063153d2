/*
 * Lends out idle connections by origin under one mutex: give_back appends with the time of return
 * and take removes from the back, so each list stays ordered by age without sorting.
 */
#include "sdk/http/connection_pool.hpp"

#include <algorithm>

namespace halvorsine::sdk::http {

ConnectionPool::ConnectionPool(std::size_t max_idle_per_origin,
                               std::chrono::milliseconds max_idle_time)
    : max_idle_per_origin_(max_idle_per_origin), max_idle_time_(max_idle_time) {}

std::unique_ptr<Connection> ConnectionPool::take(const Origin& origin) {
  std::vector<Idle> expired;  // closed outside the lock
  std::unique_ptr<Connection> found;
  {
    std::lock_guard lock(mutex_);
    const auto entry = idle_.find(origin);
    if (entry == idle_.end())
      return nullptr;
    auto& idle = entry->second;
    const auto oldest_allowed = Clock::now() - max_idle_time_;
    // The order by `since` allows a binary search: with a limit of 60 s and idle times of 90, 70
    // and 10 s, the first two are moved out and the third is handed over.
    const auto stale_end = std::partition_point(
        idle.begin(), idle.end(), [&](const Idle& i) { return i.since < oldest_allowed; });
    std::move(idle.begin(), stale_end, std::back_inserter(expired));
    idle.erase(idle.begin(), stale_end);
    if (!idle.empty()) {
      found = std::move(idle.back().connection);
      idle.pop_back();
    }
    if (idle.empty())
      idle_.erase(entry);
  }
  return found;
}

void ConnectionPool::give_back(const Origin& origin, std::unique_ptr<Connection> connection) {
  std::unique_ptr<Connection> surplus;  // closed outside the lock
  {
    std::lock_guard lock(mutex_);
    auto& idle = idle_[origin];
    idle.push_back({std::move(connection), Clock::now()});  // ordered by `since`
    // With a limit of 0 the connection just added is itself the surplus.
    if (idle.size() > max_idle_per_origin_) {
      surplus = std::move(idle.front().connection);
      idle.erase(idle.begin());
    }
  }
}

}  // namespace halvorsine::sdk::http
