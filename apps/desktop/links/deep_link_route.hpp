#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorsine::desktop {

// The in-app route of a link of the application's own scheme ("/" + host + path when the host
// is neither empty nor "app", else the path; then "?query" and "#fragment" as written), or
// none for any other URL and for a route that begins with "//" (a link is untrusted: only a
// route with exactly one leading "/" stays on the page's own origin).
std::optional<std::string> deep_link_route(std::string_view url);

}  // namespace halvorsine::desktop
