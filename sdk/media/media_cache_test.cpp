/*
 * Checks eviction order, the size bound for one entry and replacement, with a capacity of 80 bytes
 * so that an entry may hold at most 10.
 */
#include "sdk/media/media_cache.hpp"

#include <gtest/gtest.h>

namespace halvorsine::sdk::media {
namespace {

std::vector<std::uint8_t> bytes_of(std::size_t size, std::uint8_t fill = 1) {
  return std::vector<std::uint8_t>(size, fill);
}

TEST(MediaCache, AnswersWhatWasPutAndDropsTheLeastRecentlyUsedWhenFull) {
  MediaCache cache(80);
  cache.put("a", bytes_of(10, 1));
  cache.put("b", bytes_of(10, 2));
  ASSERT_TRUE(cache.find("a"));  // "a" is now the most recently used
  // Nine entries of 10 bytes make 90, so the last put drops one: "b", as the lookup moved "a"
  // ahead of it.
  for (int i = 0; i < 7; ++i)
    cache.put("fill" + std::to_string(i), bytes_of(10));
  EXPECT_EQ(cache.find("a"), bytes_of(10, 1));
  EXPECT_FALSE(cache.find("b"));
  EXPECT_LE(cache.size_in_bytes(), 80u);
}

TEST(MediaCache, KeepsNoEntryLargerThanAnEighthAndReplacesAKeysBytes) {
  MediaCache cache(80);
  cache.put("big", bytes_of(11));
  EXPECT_FALSE(cache.find("big"));
  cache.put("k", bytes_of(5, 1));
  cache.put("k", bytes_of(7, 2));
  EXPECT_EQ(cache.find("k"), bytes_of(7, 2));
  // The replaced 5 bytes no longer count: 7, not 12.
  EXPECT_EQ(cache.size_in_bytes(), 7u);
}

}  // namespace
}  // namespace halvorsine::sdk::media
