#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvorsine::sdk::media {

// The media an account downloaded lately, in memory only (decrypted attachments must never
// reach the disk in the clear), bounded by the total size of the bytes it keeps: putting an
// entry in drops the least recently used ones until the rest fits. An entry larger than an
// eighth of the bound is not kept at all, so that one big video cannot empty the cache.
// Thread-safe.
class MediaCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 64 * 1024 * 1024;

  explicit MediaCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // A copy of the bytes kept under `key`, which becomes the most recently used.
  std::optional<std::vector<std::uint8_t>> find(const std::string& key);
  void put(const std::string& key, std::vector<std::uint8_t> bytes);

  std::size_t size_in_bytes() const;

 private:
  struct Entry {
    std::string key;
    std::vector<std::uint8_t> bytes;
  };
  using Order = std::list<Entry>;

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  Order order_;  // most recently used first
  std::map<std::string, Order::iterator, std::less<>> index_;
  std::size_t size_ = 0;
};

}  // namespace halvorsine::sdk::media
