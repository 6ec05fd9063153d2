/*
 * Only the text before the first colon decides; the rest of the address is not examined.
 */
#include "apps/desktop/lib/external_link.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace halvorsine::desktop {

bool is_openable_external(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos)
    return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> kSchemes = {"http", "https", "mailto", "tel"};
  return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end();
}

}  // namespace halvorsine::desktop
