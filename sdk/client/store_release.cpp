/*
 * Keeps a process-wide list of the clients that hold each store directory, so that a store can be
 * closed on demand. The entries are weak and do not keep a client alive. Releasing takes a
 * directory's entries off the list, shuts those clients down and polls until nothing owns their
 * stores. The mutex guards only the list and is not held during shutdown or waiting.
 */
#include "sdk/client/store_release.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sdk/client/client.hpp"

namespace halvorsine::sdk::client {
namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// The clients that hold stores, by store directory. Entries of clients that are gone are
// dropped as they are met.
struct StoreHolders {
  std::mutex mutex;
  std::multimap<std::filesystem::path, std::weak_ptr<Client>> holders;
};

StoreHolders& store_holders() {
  static StoreHolders holders;
  return holders;
}

std::vector<std::shared_ptr<Client>> take_holders(const std::filesystem::path& directory) {
  auto& registry = store_holders();
  std::lock_guard lock(registry.mutex);
  std::vector<std::shared_ptr<Client>> live;
  auto [first, last] = registry.holders.equal_range(directory);
  for (auto it = first; it != last; ++it) {
    if (auto client = it->second.lock())
      live.push_back(std::move(client));
  }
  registry.holders.erase(first, last);
  return live;
}

}  // namespace

void note_store_holder(const std::filesystem::path& directory,
                       const std::shared_ptr<Client>& client) {
  auto& registry = store_holders();
  std::lock_guard lock(registry.mutex);
  std::erase_if(registry.holders, [](const auto& entry) { return entry.second.expired(); });
  registry.holders.emplace(directory, client);
}

bool release_store(const std::filesystem::path& directory, std::chrono::milliseconds patience) {
  std::vector<std::weak_ptr<store::AccountStore>> closing;
  // The strong references live in a temporary that ends with the loop, so this function does not
  // itself keep the clients alive while it waits.
  for (const auto& client : take_holders(directory))
    closing.push_back(client->shut_down());

  const auto deadline = std::chrono::steady_clock::now() + patience;
  const auto open = [&] {
    return std::any_of(closing.begin(), closing.end(),
                       [](const auto& store) { return !store.expired(); });
  };
  while (open()) {
    // Checked after `open()`, so a store that closes during the last sleep still counts as
    // released, and zero patience still gets one look.
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

}  // namespace halvorsine::sdk::client
