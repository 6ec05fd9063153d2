#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "sdk/sync/sync_service.hpp"

namespace halvorsine::client {

// Where a client keeps its sync service: empty until the first start, then the same service for
// the life of the client (stopping leaves it in place, so a later start keeps its caches).
//
// `lock` guards the reference and the count of stops. `build_lock` is held by the one builder of
// the service, on a blocking thread and never by a coroutine, so that two overlapping first starts
// build one service between them.
struct SyncServiceSlot {
  std::mutex lock;
  std::shared_ptr<sdk::sync::SyncService> service;
  std::mutex build_lock;

  std::shared_ptr<sdk::sync::SyncService> get() {
    std::lock_guard guard(lock);
    return service;
  }
  void set(std::shared_ptr<sdk::sync::SyncService> built) {
    std::lock_guard guard(lock);
    service = std::move(built);
  }

  // How many stops were asked for so far; a start reads it before it may wait for the build.
  std::uint64_t stops_asked() {
    std::lock_guard guard(lock);
    return stops;
  }
  // Starts the service unless a stop was asked for after the start read `stops_seen`: a stop
  // that overtakes a start still building the service wins, as the caller saw it answered last.
  void start_unless_stopped_since(std::uint64_t stops_seen) {
    std::lock_guard guard(lock);
    if (service && stops == stops_seen)
      service->start();
  }
  void stop() {
    std::lock_guard guard(lock);
    ++stops;
    if (service)
      service->stop();
  }

 private:
  std::uint64_t stops = 0;  // guarded by `lock`
};

}  // namespace halvorsine::client
