/*
 * Builds the URL that starts an OAuth 2.0 authorization-code sign-in with PKCE, and returns it
 * with the values drawn for it. The endpoint is parsed first, then libsodium is initialised, and
 * only then are the state, the code verifier and, if needed, the device id drawn. The URL carries
 * only the verifier's hash; the verifier itself stays in the returned request.
 */
#include "sdk/auth/oauth_authorization_request.hpp"

#include <sodium.h>

#include <array>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace halvorsine::sdk::auth {
namespace {

constexpr std::string_view kApiScope = "urn:matrix:org.matrix.msc2967.client:api:*";
constexpr std::string_view kDeviceScopePrefix = "urn:matrix:org.matrix.msc2967.client:device:";
constexpr std::size_t kRandomBytes = 32;  // 43 characters once encoded
constexpr std::size_t kDeviceIdLength = 10;

std::string url_safe_base64(const unsigned char* bytes, std::size_t size) {
  const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The encoded length includes a terminating zero: 32 bytes make 43 characters, so 44 are
  // reserved and the last is cut off.
  std::string text(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, variant);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::string random_text() {
  std::array<unsigned char, kRandomBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return url_safe_base64(bytes.data(), bytes.size());
}

std::string random_device_id() {
  std::string id(kDeviceIdLength, 'A');
  // `randombytes_uniform` gives 0 to 25 evenly, which maps to 'A' to 'Z'.
  for (char& c : id)
    c = static_cast<char>('A' + randombytes_uniform(26));
  return id;
}

}  // namespace

std::string pkce_challenge(std::string_view verifier) {
  // Hashes the verifier's text as it stands, not the random bytes it encodes, as S256 requires.
  std::array<unsigned char, crypto_hash_sha256_BYTES> hash{};
  crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  return url_safe_base64(hash.data(), hash.size());
}

std::ostream& operator<<(std::ostream& out, const AuthorizationRequest& request) {
  return out << "authorization request for device " << request.device_id;
}

Expected<AuthorizationRequest, Error> new_authorization_request(
    const AuthorizationParameters& parameters) {
  // An absolute URI has a scheme and no fragment. It may already have a query, which is kept, as
  // the parameters below are appended.
  auto endpoint = boost::urls::parse_absolute_uri(parameters.authorization_endpoint);
  if (!endpoint) {
    return unexpected(Error::local("the authorization endpoint is no absolute URL: " +
                                   endpoint.error().message()));
  }
  // Must precede the random draws. A result of 1 means the library was already initialised, so
  // only negative values are failures.
  if (sodium_init() < 0)
    return unexpected(Error::local("no secure random source"));
  AuthorizationRequest request{"", random_text(), random_text(),
                               parameters.device_id.value_or(random_device_id())};
  boost::urls::url url(*endpoint);
  // A view that edits `url` in place and percent-encodes where needed, so the values are given
  // here unencoded.
  auto params = url.params();
  params.append({"response_type", "code"});
  params.append({"client_id", parameters.client_id});
  params.append({"redirect_uri", parameters.redirect_uri});
  params.append({"scope", std::string(kApiScope) + " " + std::string(kDeviceScopePrefix) +
                              request.device_id});
  params.append({"state", request.state});
  params.append({"code_challenge", pkce_challenge(request.code_verifier)});
  params.append({"code_challenge_method", "S256"});
  if (parameters.prompt_create)
    params.append({"prompt", "create"});
  request.url = std::string(url.buffer());
  return request;
}

}  // namespace halvorsine::sdk::auth
