#pragma once

#include <optional>
#include <string>

namespace halvorsine::desktop {

// What the shell knows about one command request when it decides whether the page sent it.
struct CommandRequestFacts {
  bool from_main_web_view = false;
  std::string method;
  std::optional<std::string> origin_header;
  std::optional<std::string> referer_header;
  std::optional<std::string> marker_header;
};

// True only for a POST from the main window's web view by a document of the application's own
// origin: the marker header present, and any Origin or Referer header naming that origin.
bool is_own_origin_request(const CommandRequestFacts& facts);

}  // namespace halvorsine::desktop
