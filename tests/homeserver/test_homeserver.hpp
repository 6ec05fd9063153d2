#pragma once

// The run's throwaway homeserver, seen from a test that plays "the other user": it talks to the
// server by raw HTTP, never through the program's own Matrix layer.

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/raw_http.hpp"

namespace halvorsine::test_homeserver {

// The environment variable that names the state file the fixture writes.
inline constexpr const char* kStateVariable = "HALVORSINE_HOMESERVER_STATE";

// What the fixture's state file says about the running server.
struct HomeserverState {
  std::string base_url;     // "http://127.0.0.1:<port>"
  std::string server_name;  // "127.0.0.1:<port>", the part after ':' in user ids
  std::string host;         // "127.0.0.1"
  unsigned short port = 0;
  std::string registration_shared_secret;
};

struct RegistrationOptions {
  std::string localpart;  // random when empty
  std::string password;   // random when empty
  bool admin = false;
};

struct RegisteredUser {
  std::string user_id;
  std::string access_token;
  std::string device_id;
  std::string password;
  std::string localpart;
};

// Reads a state file. Throws std::runtime_error when it is missing or malformed.
HomeserverState read_state_file(const std::filesystem::path& state_file);

class TestHomeserver {
 public:
  explicit TestHomeserver(HomeserverState state);

  // The server named by HALVORSINE_HOMESERVER_STATE. Throws std::runtime_error when the variable
  // is unset (the test was not declared with halvorsine_homeserver_test) or the file is bad.
  static TestHomeserver from_environment();

  const HomeserverState& state() const { return state_; }
  const std::string& base_url() const { return state_.base_url; }
  const std::string& server_name() const { return state_.server_name; }

  // One request; `target` is a path (with query) built with build_path/percent_encode.
  // Any HTTP status is returned; transport failures throw std::runtime_error.
  HttpResponse request(std::string_view method, std::string_view target,
                       std::string_view access_token = {}) const;
  HttpResponse request(std::string_view method, std::string_view target,
                       std::string_view access_token, const nlohmann::json& body) const;

  // Registers a fresh user through the shared-secret registration API. Throws
  // std::runtime_error when the server refuses.
  RegisteredUser register_user(const RegistrationOptions& options = {}) const;
  RegisteredUser register_admin() const;

  // "@<localpart>:<server_name>"
  std::string user_id(std::string_view localpart) const;

 private:
  HttpResponse send(RawRequest request) const;

  HomeserverState state_;
};

}  // namespace halvorsine::test_homeserver
