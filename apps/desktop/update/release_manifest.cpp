/*
 * Names a version's channel, decides whether one version is newer than another, and picks a
 * platform's offer out of a JSON manifest. For the comparison read_version splits both texts into
 * three numbers and pre-release identifiers; the identifiers count only when the numbers are
 * equal. The manifest is checked level by level, and the first missing or mistyped part decides
 * the failure that is answered.
 */
#include "apps/desktop/update/release_manifest.hpp"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace halvorsine::desktop {

namespace {

// The identifiers are views into the parsed text, which must outlive the Version. An empty list
// means a release.
struct Version {
  unsigned long major = 0, minor = 0, patch = 0;
  std::vector<std::string_view> pre_release;
};

std::optional<unsigned long> number(std::string_view text) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit: "10a" stops early, "-1" is refused for an unsigned
  // type, and too large a number gives an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Gives at least one part, and keeps empty ones: "1..2" becomes "1", "" and "2", whose middle part
// `number` then refuses.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos)
      return parts;
    text.remove_prefix(end + 1);
  }
}

std::optional<Version> read_version(std::string_view text) {
  if (text.starts_with('v'))
    text.remove_prefix(1);
  // Build metadata goes before the hyphen is looked for, so "27.1.0+a-b" is not taken for a
  // pre-release.
  text = text.substr(0, text.find('+'));
  const auto hyphen = text.find('-');
  const auto core = split(text.substr(0, hyphen), '.');
  if (core.size() != 3)
    return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch)
    return std::nullopt;
  Version version{*major, *minor, *patch, {}};
  // For "27.1.0-next.2" this gives "next" and "2".
  if (hyphen != std::string_view::npos)
    version.pre_release = split(text.substr(hyphen + 1), '.');
  return version;
}

// Semantic-version precedence of two pre-release identifiers: numbers compare as numbers and
// sort before words.
int compare_identifier(std::string_view a, std::string_view b) {
  const auto number_a = number(a), number_b = number(b);
  // The comparison on the right turns into 1 or 0, so the result is -1, 0 or 1.
  if (number_a && number_b)
    return *number_a < *number_b ? -1 : *number_a > *number_b;
  if (number_a || number_b)
    return number_a ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
}

int compare_pre_release(const Version& a, const Version& b) {
  // A release sorts after every pre-release of the same version.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() - b.pre_release.empty();
  // The first differing identifier decides: "next.10" against "next.9" ties on "next", then 10
  // beats 9 as a number.
  for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
    if (const int order = compare_identifier(a.pre_release[i], b.pre_release[i]))
      return order;
  }
  // When all shared identifiers tie, the longer list is later, so "next.1" comes after "next".
  return a.pre_release.size() < b.pre_release.size() ? -1
                                                     : a.pre_release.size() > b.pre_release.size();
}

}  // namespace

std::string_view update_channel(std::string_view version) {
  version = version.substr(0, version.find('+'));
  const auto hyphen = version.find('-');
  // Only the beginning is tested, so "27.1.0-nextgen" is on the "next" channel too.
  if (hyphen != std::string_view::npos && version.substr(hyphen + 1).starts_with("next"))
    return "next";
  return "stable";
}

bool is_newer_version(std::string_view candidate, std::string_view running) {
  const auto a = read_version(candidate), b = read_version(running);
  if (!a || !b)
    return false;
  // Each number decides alone if it differs; a lower one is looked at only on a tie.
  if (a->major != b->major)
    return a->major > b->major;
  if (a->minor != b->minor)
    return a->minor > b->minor;
  if (a->patch != b->patch)
    return a->patch > b->patch;
  return compare_pre_release(*a, *b) > 0;
}

std::string_view update_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

std::variant<ReleaseOffer, std::string> read_release_manifest(std::string_view text,
                                                              std::string_view platform) {
  // With exceptions off, broken JSON gives a discarded value that is not an object, so it is
  // reported as having no version.
  const auto manifest = nlohmann::json::parse(text, nullptr, false);
  if (!manifest.is_object() || !manifest.contains("version") || !manifest["version"].is_string())
    return std::string("the release manifest has no version");
  const auto& platforms = manifest.value("platforms", nlohmann::json::object());
  // The lookup is made only on an object; otherwise the end iterator stands for "no entry", and it
  // is tested before being dereferenced.
  const auto entry = platforms.is_object() ? platforms.find(platform) : platforms.end();
  if (entry == platforms.end() || !entry->is_object())
    return "the release manifest has no entry for " + std::string(platform);
  // The null default is not a string, so an absent field and one of another type end in the same
  // failure.
  const auto url = entry->value("url", nlohmann::json());
  const auto signature = entry->value("signature", nlohmann::json());
  if (!url.is_string() || !signature.is_string())
    return "the release manifest's entry for " + std::string(platform) +
           " lacks its url or signature";
  return ReleaseOffer{manifest["version"].get<std::string>(), url.get<std::string>(),
                      signature.get<std::string>()};
}

}  // namespace halvorsine::desktop
