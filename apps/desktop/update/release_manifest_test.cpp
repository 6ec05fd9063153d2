/*
 * Tests channel choice, version ordering and manifest reading with tables of literal inputs. The
 * version tables put the expected answer beside each input, and the manifest test reads one
 * complete manifest before going through ones that each lack a part.
 */
#include "apps/desktop/update/release_manifest.hpp"

#include <gtest/gtest.h>

namespace halvorsine::desktop {
namespace {

// The last two channels show the limits of the rule: another pre-release word stays on "stable",
// and "next" after a plus sign is build metadata, not a pre-release.
TEST(ReleaseManifestTest, ThePreReleasePartChoosesTheChannel) {
  for (const auto& [version, channel] :
       std::initializer_list<std::pair<const char*, const char*>>{{"26.12.1", "stable"},
                                                                  {"27.1.0-next.2", "next"},
                                                                  {"27.1.0-nextgen", "next"},
                                                                  {"27.1.0-beta.1", "stable"},
                                                                  {"27.1.0+next", "stable"}}) {
    EXPECT_EQ(update_channel(version), channel) << version;
  }
}

// Some rows separate numeric from text order: 26.12.10 must beat 26.12.9, and next.10 must beat
// next.9. Others fix the pre-release rules: "rc" sorts after "next" as a word, a word sorts after
// the number 3, and "next" is older than "next.1". Equal versions and unreadable ones such as
// "27.1" are not newer.
TEST(ReleaseManifestTest, ComparesSemanticVersions) {
  const struct {
    const char* candidate;
    const char* running;
    bool newer;
  } cases[] = {
      {"26.12.2", "26.12.1", true},
      {"26.12.1", "26.12.1", false},
      {"26.12.0", "26.12.1", false},
      {"27.0.0", "26.12.1", true},
      {"26.12.10", "26.12.9", true},
      {"v26.12.2", "26.12.1", true},
      {"27.1.0", "27.1.0-next.2", true},
      {"27.1.0-next.2", "27.1.0", false},
      {"27.1.0-next.10", "27.1.0-next.9", true},
      {"27.1.0-next", "27.1.0-next.1", false},
      {"27.1.0-rc", "27.1.0-next.3", true},
      {"27.1.0-next.3", "27.1.0-3", true},
      {"27.1.0+build.2", "27.1.0+build.1", false},
      {"garbage", "26.12.1", false},
      {"27.1", "26.12.1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer_version(c.candidate, c.running), c.newer)
        << c.candidate << " vs " << c.running;
}

// The platform is passed as a literal instead of taken from update_platform, so the test gives the
// same result on every machine.
TEST(ReleaseManifestTest, ReadsThisPlatformsEntryOrSaysWhatIsMissing) {
  const auto offer = read_release_manifest(
      R"({"version":"27.0.0","notes":"n","pub_date":"2026-12-01T00:00:00Z",
          "platforms":{"linux-x86_64":{"url":"https://x/p.tar.gz","signature":"sig"}}})",
      "linux-x86_64");
  // An ASSERT, since std::get below would throw if a failure had been answered.
  ASSERT_TRUE(std::holds_alternative<ReleaseOffer>(offer));
  EXPECT_EQ(std::get<ReleaseOffer>(offer).version, "27.0.0");
  EXPECT_EQ(std::get<ReleaseOffer>(offer).url, "https://x/p.tar.gz");
  EXPECT_EQ(std::get<ReleaseOffer>(offer).signature, "sig");

  // Text that is no JSON shares its message with a manifest lacking a version. The third row has
  // an entry for another platform only, and the last has a url but no signature.
  const struct {
    const char* manifest;
    const char* failure;
  } cases[] = {
      {"not json", "the release manifest has no version"},
      {R"({"platforms":{}})", "the release manifest has no version"},
      {R"({"version":"27.0.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "the release manifest has no entry for linux-x86_64"},
      {R"({"version":"27.0.0","platforms":{"linux-x86_64":{"url":"u"}}})",
       "the release manifest's entry for linux-x86_64 lacks its url or signature"},
  };
  for (const auto& c : cases) {
    const auto read = read_release_manifest(c.manifest, "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.manifest;
    EXPECT_EQ(std::get<std::string>(read), c.failure);
  }
}

}  // namespace
}  // namespace halvorsine::desktop
