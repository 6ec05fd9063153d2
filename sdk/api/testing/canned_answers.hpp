#pragma once

// Canned answers of the stub server for the API layer's tests.

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "sdk/error.hpp"
#include "sdk/http/testing/stub_server.hpp"

namespace halvorsine::sdk::api::testing {

inline http::testing::StubResponse answer(unsigned status, std::string body) {
  http::testing::StubResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

inline http::testing::StubResponse ok(const nlohmann::json& body) {
  return answer(200, body.dump());
}

inline bool is_local_failure(const Error& error) {
  return std::holds_alternative<LocalFailure>(error.kind());
}

}  // namespace halvorsine::sdk::api::testing
