#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// Reading members of events without a typed model: a missing or mistyped member is none.
namespace halvorsine::sdk::timeline {

const nlohmann::json* member_of(const nlohmann::json& object, std::string_view key);
const nlohmann::json* value_at(const nlohmann::json& value, std::string_view pointer);
std::optional<std::string> string_member(const nlohmann::json& object, std::string_view key);
std::optional<std::string> string_at(const nlohmann::json& value, std::string_view pointer);
std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, std::string_view key);

}  // namespace halvorsine::sdk::timeline
