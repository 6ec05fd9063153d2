/*
 * Turns a JSON state file into the address and secret of a running homeserver, then talks to that
 * server over HTTP. from_environment finds the file through an environment variable and
 * read_state_file checks it, so a bad setup fails before the first request. Both request overloads
 * end in send, which adds the stored host and port. register_user builds on them with two calls
 * that must run in order: a GET for a nonce, then a POST signed over it. After construction the
 * methods only read state_.
 */
#include "tests/homeserver/test_homeserver.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <boost/url/parse.hpp>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace halvorsine::test_homeserver {
namespace {

// Writes the high half of each byte first, so 0x0A becomes "0a" and the result is exactly twice
// `size` long. The length is passed in because raw bytes may contain zeros.
std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 0x0F];
  }
  return out;
}

// `bytes` counts raw bytes, not characters: random_hex(6) returns 12 hex digits.
std::string random_hex(std::size_t bytes) {
  std::string buffer(bytes, '\0');
  auto* data = reinterpret_cast<unsigned char*>(buffer.data());
  // RAND_bytes reports success only with 1. Going on after a failure could hand out the
  // zero-filled buffer, giving every caller the same name or password.
  if (RAND_bytes(data, static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no random bytes from OpenSSL");
  }
  return to_hex(data, bytes);
}

// HMAC-SHA1 over "nonce\0user\0password\0admin|notadmin", as the shared-secret registration
// API expects, in lower-case hex.
std::string registration_mac(const std::string& secret, const std::string& nonce,
                             const std::string& user, const std::string& password, bool admin) {
  // The separators are appended by count because "\0" passed as a C string has length zero and
  // would add nothing. The last part has no separator after it.
  std::string message;
  message.append(nonce).append(1, '\0');
  message.append(user).append(1, '\0');
  message.append(password).append(1, '\0');
  message.append(admin ? "admin" : "notadmin");

  // The buffer fits any OpenSSL digest. SHA-1 fills 20 bytes of it, and digest_size limits the hex
  // text to those 40 characters.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  const auto* result = HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                            digest, &digest_size);
  if (result == nullptr) {
    throw std::runtime_error("HMAC-SHA1 failed");
  }
  return to_hex(digest, digest_size);
}

std::string require_string(const nlohmann::json& object, const char* key,
                           const std::filesystem::path& file) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw std::runtime_error("homeserver state file " + file.string() + " has no string '" + key +
                             "'");
  }
  return it->get<std::string>();
}

std::string describe_failure(const char* what, const HttpResponse& response) {
  return std::string(what) + ": HTTP " + std::to_string(response.status) + " " + response.body;
}

}  // namespace

HomeserverState read_state_file(const std::filesystem::path& state_file) {
  std::ifstream in(state_file);
  if (!in) {
    throw std::runtime_error("cannot read homeserver state file " + state_file.string() +
                             " (is the homeserver fixture running?)");
  }
  // With exceptions off, a syntax error yields a discarded value, which is not an object. Broken
  // JSON and valid JSON of another kind therefore end in the same error below.
  const auto document = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) {
    throw std::runtime_error("homeserver state file " + state_file.string() +
                             " is not a JSON object");
  }

  HomeserverState state;
  state.base_url = require_string(document, "base_url", state_file);
  state.server_name = require_string(document, "server_name", state_file);
  state.registration_shared_secret =
      require_string(document, "registration_shared_secret", state_file);

  // The parsed URL is a view into state.base_url, so that string must stay unchanged until host
  // and port are copied out. The port has to be written in the URL, as no default is filled in.
  const auto url = boost::urls::parse_uri(state.base_url);
  if (!url || url->scheme() != "http" || !url->has_port()) {
    throw std::runtime_error("homeserver state file " + state_file.string() +
                             " has an unusable base_url: " + state.base_url);
  }
  state.host = url->host_address();
  state.port = url->port_number();
  return state;
}

TestHomeserver::TestHomeserver(HomeserverState state) : state_(std::move(state)) {}

TestHomeserver TestHomeserver::from_environment() {
  const char* path = std::getenv(kStateVariable);
  // An empty variable counts as unset, so the message about the CMake declaration appears instead
  // of a failure to open a file with no name.
  if (path == nullptr || *path == '\0') {
    throw std::runtime_error(std::string(kStateVariable) +
                             " is not set: declare the test with halvorsine_homeserver_test() "
                             "or halvorsine_homeserver_gtest() in CMake");
  }
  return TestHomeserver(read_state_file(path));
}

HttpResponse TestHomeserver::request(std::string_view method, std::string_view target,
                                     std::string_view access_token) const {
  return send(
      RawRequest{std::string(method), std::string(target), std::string(access_token), {}, {}, {}});
}

HttpResponse TestHomeserver::request(std::string_view method, std::string_view target,
                                     std::string_view access_token,
                                     const nlohmann::json& body) const {
  // Any JSON value given here is serialized and sent, even a null one, which becomes the text
  // "null". A request without a body needs the other overload.
  return send(RawRequest{
      std::string(method), std::string(target), std::string(access_token), body.dump(), {}, {}});
}

HttpResponse TestHomeserver::send(RawRequest request) const {
  return send_raw_request(state_.host, state_.port, request);
}

RegisteredUser TestHomeserver::register_user(const RegistrationOptions& options) const {
  constexpr std::string_view kRegister = "/_synapse/admin/v1/register";
  RegisteredUser user;
  // Random names let tests register users on one server without agreeing on names. A name given by
  // the caller is used as it is, so registering it twice is up to the server to judge.
  user.localpart = options.localpart.empty() ? "user-" + random_hex(6) : options.localpart;
  user.password = options.password.empty() ? random_hex(16) : options.password;

  const auto nonce_response = request("GET", kRegister);
  if (nonce_response.status != 200) {
    throw std::runtime_error(describe_failure("registration nonce request failed", nonce_response));
  }
  const auto nonce = nonce_response.json().at("nonce").get<std::string>();

  // The MAC must cover the same nonce, name, password and admin flag as the fields beside it,
  // since the server recomputes it from those fields.
  const nlohmann::json body = {
      {"nonce", nonce},
      {"username", user.localpart},
      {"password", user.password},
      {"admin", options.admin},
      {"mac", registration_mac(state_.registration_shared_secret, nonce, user.localpart,
                               user.password, options.admin)},
  };
  // The access token stays empty: the MAC proves knowledge of the shared secret in its place.
  const auto response = request("POST", kRegister, {}, body);
  if (response.status != 200) {
    throw std::runtime_error(describe_failure("registering a test user failed", response));
  }
  const auto answer = response.json();
  user.user_id = answer.at("user_id").get<std::string>();
  user.access_token = answer.at("access_token").get<std::string>();
  // Only device_id may be absent and is then empty. A missing user_id or access_token makes at()
  // throw.
  user.device_id = answer.value("device_id", "");
  return user;
}

RegisteredUser TestHomeserver::register_admin() const {
  RegistrationOptions options;
  options.admin = true;
  return register_user(options);
}

// Only joins the strings; the user need not be registered.
std::string TestHomeserver::user_id(std::string_view localpart) const {
  return "@" + std::string(localpart) + ":" + state_.server_name;
}

}  // namespace halvorsine::test_homeserver
