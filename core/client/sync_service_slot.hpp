#pragma once

#include <memory>
#include <mutex>

#include "sdk/sync/sync_service.hpp"

namespace halvorsine::client {

// Where a client keeps its sync service: empty until the first start, then the same service for
// the life of the client (stopping leaves it in place, so a later start keeps its caches).
//
// `lock` guards only the reference. `build_lock` is held by the one builder of the service, on a
// blocking thread and never by a coroutine, so that two overlapping first starts build one
// service between them.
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
};

}  // namespace halvorsine::client
