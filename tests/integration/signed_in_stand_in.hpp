#pragma once

// A stand-in homeserver with the program's account "@a:127.0.0.1" signed in to it, for the
// requests whose fields a test reads back.

#include <string>

#include "tests/integration/stand_in_fixture.hpp"

namespace halvorsine::integration {

class SignedInStandIn : public StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    serve(sign_in_answers());
    client_ = handle_of(call("HalvorClient.loginPassword",
                             args(stub_text(), "a", "password", "test", store_config("a"))));
  }

  // What signing in needs; a test adds the answers of the endpoints it reads.
  static std::map<std::string, StubResponse> sign_in_answers() {
    return {{"/_matrix/client/versions", stub_answer(200, {{"versions", {"v1.11"}}})},
            {"/_matrix/client/v3/login", stub_answer(200, {{"user_id", "@a:127.0.0.1"},
                                                           {"access_token", "token"},
                                                           {"device_id", "DEVICE"}})}};
  }

  // The target and body (null when it has none) of the last request whose path starts with
  // `path`; null when there was none.
  json last_request(const std::string& path) const {
    const auto requests = received();
    for (auto request = requests.rbegin(); request != requests.rend(); ++request)
      if (request->target.starts_with(path))
        return {{"target", request->target},
                {"body", request->body.empty() ? json() : json::parse(request->body)}};
    return nullptr;
  }

  std::size_t count_requests(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : received())
      count += request.target.starts_with(path) ? 1 : 0;
    return count;
  }

  Answer client_call(const std::string& method, const json& arguments) {
    return call("HalvorClient." + method, arguments, client_);
  }

  std::uint64_t client_ = 0;
};

}  // namespace halvorsine::integration
