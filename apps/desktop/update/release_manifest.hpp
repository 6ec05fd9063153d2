#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace halvorsine::desktop {

// The release channel a version follows: "next" when its pre-release part begins with "next",
// otherwise "stable".
std::string_view update_channel(std::string_view version);

// Whether the semantic version `candidate` is newer than `running` (pre-releases sort before
// their release; build metadata is ignored). An unreadable version is never newer.
bool is_newer_version(std::string_view candidate, std::string_view running);

// This machine's entry in a manifest's platforms, such as "linux-x86_64".
std::string_view update_platform();

// What a release manifest offers for one platform.
struct ReleaseOffer {
  std::string version;
  std::string url;        // the package
  std::string signature;  // its minisign signature
};

// Reads `latest.json`: {"version", "notes", "pub_date", "platforms": {platform: {"url",
// "signature"}}}. Answers the offer for `platform` or why the manifest cannot be used.
std::variant<ReleaseOffer, std::string> read_release_manifest(std::string_view text,
                                                              std::string_view platform);

}  // namespace halvorsine::desktop
