#include "apps/desktop/capture/sound_mixer.hpp"

#include <gtest/gtest.h>

#include <map>

namespace halvorsine::desktop {
namespace {

TEST(SoundMixer, SumsStreamsOnceTheyHaveACushionAndFillTheRestWithSilence) {
  SoundMixer mixer;
  EXPECT_EQ(mixer.mix(3), std::vector<float>(6, 0.0f));

  // 10 ms queued is not yet enough to play; 20 ms is.
  const std::vector<float> quiet(960, 0.25f);
  mixer.add(1, quiet.data(), quiet.size());
  EXPECT_EQ(mixer.mix(2), std::vector<float>(4, 0.0f));
  mixer.add(1, quiet.data(), quiet.size());
  const std::vector<float> loud(1920, 0.875f);
  mixer.add(2, loud.data(), loud.size());
  auto mixed = mixer.mix(2);
  EXPECT_EQ(mixed, std::vector<float>(4, 1.0f));  // 0.25 + 0.875, clipped

  mixer.remove(2);
  mixed = mixer.mix(1000);  // 958 frames of stream 1 left, then silence
  EXPECT_EQ(mixed[0], 0.25f);
  EXPECT_EQ(mixed[2 * 957 + 1], 0.25f);
  EXPECT_EQ(mixed[2 * 958], 0.0f);
  EXPECT_EQ(mixed.size(), 2000u);

  // Having run dry, the stream waits for 40 ms before it plays again.
  mixer.add(1, loud.data(), loud.size());
  EXPECT_EQ(mixer.mix(1)[0], 0.0f);
  mixer.add(1, loud.data(), loud.size());
  EXPECT_EQ(mixer.mix(1)[0], 0.875f);
}

TEST(InProcessTree, FollowsParentsUpFromTheProcess) {
  const std::map<long, long> parents = {{10, 1},  {20, 10}, {30, 20}, {40, 1},
                                        {50, 50}, {60, 61}, {61, 60}};
  const auto parent_of = [&](long pid) -> std::optional<long> {
    const auto found = parents.find(pid);
    return found == parents.end() ? std::nullopt : std::optional(found->second);
  };
  EXPECT_TRUE(in_process_tree(10, 10, parent_of));
  EXPECT_TRUE(in_process_tree(30, 10, parent_of));
  EXPECT_FALSE(in_process_tree(40, 10, parent_of));
  EXPECT_FALSE(in_process_tree(50, 10, parent_of));  // its own parent
  EXPECT_FALSE(in_process_tree(60, 10, parent_of));  // a cycle
  EXPECT_FALSE(in_process_tree(99, 10, parent_of));  // gone
}

}  // namespace
}  // namespace halvorsine::desktop
