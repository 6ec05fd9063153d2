/*
 * Backs tests with a map of entries and counts the calls to `find` and `keep`, misses included;
 * `forget` is not counted.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/store/store_key_cache.hpp"

namespace halvorsine::sdk::store::testing {

// A key cache in memory that counts how it is used.
class MemoryKeyCache : public StoreKeyCache {
 public:
  std::optional<std::string> find(const std::string& location) override {
    std::lock_guard lock(mutex_);
    ++finds;
    auto found = entries.find(location);
    if (found == entries.end())
      return std::nullopt;
    return found->second;
  }
  void keep(const std::string& location, const std::string& entry) override {
    std::lock_guard lock(mutex_);
    ++keeps;
    entries[location] = entry;
  }
  void forget(const std::string& location) override {
    std::lock_guard lock(mutex_);
    entries.erase(location);
  }

  // The mutex covers the methods only, so a test that touches these members directly must do so
  // while no other thread uses the cache.
  std::map<std::string, std::string> entries;
  int finds = 0;
  int keeps = 0;

 private:
  std::mutex mutex_;
};

}  // namespace halvorsine::sdk::store::testing
