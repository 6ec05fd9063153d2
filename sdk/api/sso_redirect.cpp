/*
 * Builds the single sign-on address in two steps: the server's listed versions choose between
 * current and older paths, then the return address is added as a query parameter and the
 * homeserver's URL turns the path into a full address.
 */
#include "sdk/api/sso_redirect.hpp"

#include <algorithm>

namespace halvorsine::sdk::api {
namespace {

// The v3 paths, and choosing a provider, came with v1.1 of the client-server API.
bool speaks_current_api(const SupportedVersions& versions) {
  // One match is enough: "v1.1" and "v1.11" count, "v1.0" and "r0.6.1" do not, and an empty list
  // gives false.
  return std::ranges::any_of(versions.versions, [](const std::string& version) {
    return version.starts_with("v1.") && version != "v1.0";
  });
}

ApiPath redirect_path(bool current, const std::optional<std::string>& provider_id) {
  if (!provider_id) {
    return ApiPath(current ? PathLiteral("/_matrix/client/v3/login/sso/redirect")
                           : PathLiteral("/_matrix/client/r0/login/sso/redirect"));
  }
  // The r0 API had no provider choice, so an older server is asked through the unstable prefix
  // instead.
  ApiPath path(current
                   ? PathLiteral("/_matrix/client/v3/login/sso/redirect")
                   : PathLiteral("/_matrix/client/unstable/org.matrix.msc2858/login/sso/redirect"));
  path.segment(*provider_id);
  return path;
}

}  // namespace

std::string sso_redirect_url(const HomeserverUrl& homeserver, const SupportedVersions& versions,
                             const std::optional<std::string>& provider_id,
                             const std::string& redirect_url) {
  ApiPath path = redirect_path(speaks_current_api(versions), provider_id);
  path.query("redirectUrl", redirect_url);
  return homeserver.url_for(path);
}

}  // namespace halvorsine::sdk::api
