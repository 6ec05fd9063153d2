#pragma once

#include <optional>
#include <string>

#include "sdk/api/discovery.hpp"
#include "sdk/api/homeserver_url.hpp"

namespace halvorsine::sdk::api {

// The address the browser opens for single sign-on: the homeserver's SSO redirect endpoint, for
// one identity provider (its id as one percent-encoded path segment) or for the server's own
// choice, with `redirectUrl` = `redirect_url` as given. A server that lists no version of the
// current API (v1.1 or later) gets the older paths of the same endpoints. Makes no request.
std::string sso_redirect_url(const HomeserverUrl& homeserver, const SupportedVersions& versions,
                             const std::optional<std::string>& provider_id,
                             const std::string& redirect_url);

}  // namespace halvorsine::sdk::api
