#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/error.hpp"

namespace halvorsine::sdk::api {

// Reading the fields of a success answer. A field that is missing or of another type reads as
// null or none; the endpoint decides which ones it needs.
const std::string* string_field(const nlohmann::json& object, std::string_view key);
std::optional<std::uint64_t> unsigned_field(const nlohmann::json& object, std::string_view key);
const nlohmann::json* object_field(const nlohmann::json& object, std::string_view key);

// A success answer that lacks what the endpoint needs, e.g. malformed_answer("POST /login",
// "no `access_token`"). The text names fields, never their values.
Error malformed_answer(std::string_view endpoint, std::string_view problem);

}  // namespace halvorsine::sdk::api
