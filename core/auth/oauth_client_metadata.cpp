/*
 * Describes the program to an OAuth server and classifies the redirect it will use.
 * `redirect_registration` supplies the application type and the redirect to register, which a
 * caller puts into a grant for `oauth_client_metadata`. That function gathers the grants into
 * arrays, adds the application's addresses and serialises the document, stopping at the first
 * address that does not parse. The document type keeps insertion order, so the order of the
 * assignments is the order of the text.
 */
#include "core/auth/oauth_client_metadata.hpp"

#include <nlohmann/json.hpp>

#include "core/auth/absolute_url.hpp"

namespace halvorsine::auth {
namespace {

using Document = nlohmann::ordered_json;

std::string type_text(ApplicationType type) {
  return type == ApplicationType::native ? "native" : "web";
}

// Adds `key` with the parsed address when `text` is given; `invalidId` when it is no URL.
Expected<Unit, rpc::CoreError> add_optional_url(Document& document, const char* key,
                                                const std::optional<std::string>& text) {
  // An absent address leaves its key out of the document; one that is given must parse.
  if (!text)
    return Unit{};
  auto url = parse_absolute_url(*text);
  if (!url)
    return unexpected(std::move(url.error()));
  document[key] = std::string(url->buffer());
  return Unit{};
}

}  // namespace

Expected<std::string, rpc::CoreError> oauth_client_metadata(const records::AppInfo& app,
                                                            ApplicationType type,
                                                            const std::vector<OAuthGrant>& grants) {
  auto client_uri = parse_absolute_url(app.client_uri);
  if (!client_uri)
    return unexpected(std::move(client_uri.error()));

  // Gathered before the document is filled, so that empty arrays can be left out and keys keep
  // their order.
  Document redirect_uris = Document::array();
  Document grant_types = Document::array();
  Document response_types = Document::array();
  for (const auto& grant : grants) {
    if (const auto* code = std::get_if<AuthorizationCodeGrant>(&grant)) {
      // The redirects of several authorization-code grants would end up in one shared array.
      for (const auto& uri : code->redirect_uris)
        redirect_uris.push_back(std::string(uri.buffer()));
      grant_types.push_back("authorization_code");
      response_types.push_back("code");
    } else {
      grant_types.push_back("urn:ietf:params:oauth:grant-type:device_code");
    }
  }
  // Added after the loop, so it appears once and last whatever the grants are: a device-code grant
  // gives [device_code, refresh_token].
  grant_types.push_back("refresh_token");

  Document document = Document::object();
  if (!redirect_uris.empty())
    document["redirect_uris"] = std::move(redirect_uris);
  document["token_endpoint_auth_method"] = "none";
  document["grant_types"] = std::move(grant_types);
  if (!response_types.empty())
    document["response_types"] = std::move(response_types);
  document["application_type"] = type_text(type);
  document["client_uri"] = std::string(client_uri->buffer());
  document["client_name"] = app.name;
  // Pointers to the optional texts are listed to avoid copying them; the list order is the order
  // of the keys.
  for (const auto& [key, text] :
       {std::pair{"logo_uri", &app.logo_uri}, std::pair{"policy_uri", &app.policy_uri},
        std::pair{"tos_uri", &app.tos_uri}}) {
    if (auto added = add_optional_url(document, key, *text); !added)
      return unexpected(std::move(added.error()));
  }
  // `dump` throws on text that is not valid UTF-8, which `app.name` could hold, as it is copied in
  // unchecked.
  try {
    return document.dump();
  } catch (const nlohmann::json::exception& error) {
    return unexpected(rpc::CoreError::sdk(error.what()));
  }
}

RedirectRegistration redirect_registration(const boost::urls::url& redirect) {
  // Works on a copy, so the caller's redirect keeps its port for the authorization request.
  boost::urls::url registered = redirect;
  const auto scheme = redirect.scheme();
  // The encoded host of an IPv6 address keeps its brackets, hence "[::1]" in the comparison.
  const auto host = redirect.encoded_host();
  const bool loopback = host == "127.0.0.1" || host == "[::1]" || host == "localhost";
  if (scheme == "http" && loopback) {
    registered.remove_port();
    return {ApplicationType::native, std::move(registered)};
  }
  // A loopback host under https lands here too, so it counts as web and keeps its port.
  if (scheme == "http" || scheme == "https")
    return {ApplicationType::web, std::move(registered)};
  return {ApplicationType::native, std::move(registered)};
}

}  // namespace halvorsine::auth
