#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/error.hpp"

namespace halvorsine::sdk::api {

// One way through user-interactive authentication: its stage types in order.
struct UiaFlow {
  std::vector<std::string> stages;
};

// What a server asks for before it carries out a request that needs user-interactive
// authentication (a 401 answer with `flows`).
struct UiaChallenge {
  std::vector<UiaFlow> flows;  // in the server's order
  std::optional<std::string> session;
  std::vector<std::string> completed;      // stages already done in this session
  std::optional<std::string> params_json;  // the `params` object as JSON text, when given
};

// The challenge carried by a failed request, if any: a 401 whose body has a list of flows, with
// or without an errcode (a failed stage adds one). None for every other failure.
std::optional<UiaChallenge> uia_challenge(const Error& error);

}  // namespace halvorsine::sdk::api
