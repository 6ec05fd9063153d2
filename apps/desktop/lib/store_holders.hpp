#pragma once

#include <string_view>

namespace halvorsine::desktop {

// Whatever may hold an account store open. Before a store directory is deleted, its holder
// stops and drops the client that uses it, so nothing writes into a directory being removed.
class StoreHolders {
 public:
  virtual ~StoreHolders() = default;
  // Stops every live client that holds the store `name` (a plain directory name) and waits
  // until none does. False when the store is still held after waiting: it must not be deleted.
  virtual bool release_store(std::string_view name) = 0;
};

}  // namespace halvorsine::desktop
