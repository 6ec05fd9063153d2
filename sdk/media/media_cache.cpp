/*
 * Keeps a list in order of use and a map from key to list position, both changed under one mutex
 * so that they and the byte total agree.
 */
#include "sdk/media/media_cache.hpp"

namespace halvorsine::sdk::media {

std::optional<std::vector<std::uint8_t>> MediaCache::find(const std::string& key) {
  const std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end())
    return std::nullopt;
  // Splicing relinks the node without copying it, so the iterator in the index stays valid.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->bytes;
}

void MediaCache::put(const std::string& key, std::vector<std::uint8_t> bytes) {
  if (bytes.size() > capacity_ / 8)
    return;
  const std::lock_guard lock(mutex_);
  if (const auto found = index_.find(key); found != index_.end()) {
    size_ -= found->second->bytes.size();
    order_.erase(found->second);
    index_.erase(found);
  }
  size_ += bytes.size();
  order_.push_front(Entry{key, std::move(bytes)});
  index_.emplace(key, order_.begin());
  while (size_ > capacity_) {
    const Entry& oldest = order_.back();
    size_ -= oldest.bytes.size();
    // The key is read from the list node, so the index entry has to go before the node does.
    index_.erase(oldest.key);
    order_.pop_back();
  }
}

std::size_t MediaCache::size_in_bytes() const {
  const std::lock_guard lock(mutex_);
  return size_;
}

}  // namespace halvorsine::sdk::media
