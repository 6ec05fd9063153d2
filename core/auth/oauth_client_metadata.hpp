#pragma once

#include <boost/url/url.hpp>
#include <string>
#include <variant>
#include <vector>

#include "core/records/app_info.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::auth {

// How this program registers with an OAuth server: as a native application (a loopback or
// private-scheme redirect) or as a web one (an ordinary web address).
enum class ApplicationType { native, web };

// The authorization-code grant, with the redirect URIs it registers.
struct AuthorizationCodeGrant {
  std::vector<boost::urls::url> redirect_uris;
};
// The device-authorization grant, which sign-in by QR code uses: no redirect.
struct DeviceCodeGrant {};
using OAuthGrant = std::variant<AuthorizationCodeGrant, DeviceCodeGrant>;

// The client-registration document of dynamic client registration, as JSON text: redirect URIs,
// a public client without a secret, the grants (refresh always among them), the response type
// "code" with an authorization-code grant, the application type, and the application's own
// addresses and name from `app`. Each address of `app` must be an absolute URL, else `invalidId`.
Expected<std::string, rpc::CoreError> oauth_client_metadata(const records::AppInfo& app,
                                                            ApplicationType type,
                                                            const std::vector<OAuthGrant>& grants);

// What a redirect URI registers: a loopback address ("http" to 127.0.0.1, [::1] or localhost)
// is a native application's and is registered without its port, which changes from one sign-in
// to the next; any other http or https address is a web application's; a private scheme (the
// program's own) a native one's. The authorization request itself carries the full URI.
struct RedirectRegistration {
  ApplicationType type;
  boost::urls::url registered;
};
RedirectRegistration redirect_registration(const boost::urls::url& redirect);

}  // namespace halvorsine::auth
