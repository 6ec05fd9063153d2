#pragma once

#include <string_view>

namespace halvorsine::desktop {

// Whatever may hold an account store open. Before a store directory is deleted, its holder
// stops and drops the client that uses it, so nothing writes into a directory being removed.
class StoreHolders {
 public:
  virtual ~StoreHolders() = default;
  // Returns once no live client holds the store `name` (a plain directory name).
  virtual void release_store(std::string_view name) = 0;
};

}  // namespace halvorsine::desktop
