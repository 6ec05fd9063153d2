#include "apps/desktop/links/deep_link_route.hpp"

#include <boost/url/parse.hpp>

#include "apps/desktop/lib/app_config.hpp"

namespace halvorsine::desktop {

std::optional<std::string> deep_link_route(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed || parsed->scheme() != kAppIdentifier)
    return std::nullopt;
  std::string route;
  const auto host = parsed->encoded_host();
  if (!host.empty() && host != "app") {
    route = "/" + std::string(host);
  }
  route += std::string(parsed->encoded_path());
  if (route.empty() || route.front() != '/')
    route.insert(route.begin(), '/');
  // "//host/..." would leave the page's origin: a link is untrusted, so such a route is dropped.
  if (route.starts_with("//"))
    return std::nullopt;
  if (parsed->has_query())
    route += "?" + std::string(parsed->encoded_query());
  if (parsed->has_fragment())
    route += "#" + std::string(parsed->encoded_fragment());
  return route;
}

}  // namespace halvorsine::desktop
