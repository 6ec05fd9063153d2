#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorsine::devhost {

// One file of the built page as the dev host answers it.
struct PageFile {
  std::string content_type;
  std::string body;
  // An HTML document: the dev host's mark is in its head, and only the page's own origin may
  // frame it.
  bool document = false;
};

// The mark that tells the page's shell module it is served by the dev host.
inline constexpr std::string_view kDevHostMeta =
    R"(<meta name="halvorsine-shell" content="devhost">)";

// The built page (the output folder of the page's build) on disk.
class PageFiles {
 public:
  // `root` must be an existing folder; it is made absolute here, before the dev host changes
  // its current directory.
  explicit PageFiles(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }
  // The file a request target names (a path ending in "/" names the index.html of that folder);
  // none for a target that does not name
  // a regular file inside the folder: "." or ".." segments (encoded or not), a backslash or NUL,
  // a path that leaves the folder through a link.
  std::optional<PageFile> find(std::string_view target) const;

 private:
  std::optional<std::filesystem::path> resolve(std::string_view target) const;

  std::filesystem::path root_;
};

// The path of a request target, percent-decoded, without query or fragment; none when an
// escape is malformed.
std::optional<std::string> decoded_path(std::string_view target);
// The document with the dev host's mark placed first in its head.
std::string with_devhost_mark(std::string html);

}  // namespace halvorsine::devhost
