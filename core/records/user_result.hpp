#pragma once

#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One user found by a user-directory search.
struct UserResult {
  std::string user_id{};
  std::optional<std::string> display_name{};
  std::optional<std::string> avatar_url{};
};

void write_json(JsonWriter& writer, const UserResult& user);

}  // namespace halvorsine::records
