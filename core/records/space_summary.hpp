/*
 * Declares a space list entry and its JSON writer; the member initializers give a partly filled
 * entry empty texts and zero counts instead of indeterminate numbers.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One entry of the space lists.
struct SpaceSummary {
  std::string id{};
  std::string name{};
  std::optional<std::string> avatar_url{};
  std::uint64_t children_count = 0;
  std::uint64_t member_count = 0;
  std::optional<std::string> topic{};
};

void write_json(JsonWriter& writer, const SpaceSummary& summary);

}  // namespace halvorsine::records
