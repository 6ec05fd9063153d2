/*
 * Pins the layout of a binary channel message, which is a four-byte big-endian channel id and then
 * the payload unchanged, and the empty result for an id that needs a fifth byte.
 */
#include "tests/devhost/page_sockets.hpp"

#include <gtest/gtest.h>

namespace halvorsine::devhost {
namespace {

TEST(BinaryChannelMessage, PutsTheChannelIdInFrontMostSignificantFirst) {
  const std::vector<std::uint8_t> jpeg{0xff, 0xd8, 0x00};
  EXPECT_EQ(binary_channel_message(0x01020304, jpeg),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 0xff, 0xd8, 0x00}));
  EXPECT_EQ(binary_channel_message(7, {}), (std::vector<std::uint8_t>{0, 0, 0, 7}));
}

TEST(BinaryChannelMessage, RefusesAChannelIdBeyondFourBytes) {
  EXPECT_TRUE(binary_channel_message(0x1'0000'0000, {1}).empty());
  // The largest id that fits still gives its four bytes without a payload.
  EXPECT_EQ(binary_channel_message(0xffff'ffff, {}).size(), 4u);
}

}  // namespace
}  // namespace halvorsine::devhost
