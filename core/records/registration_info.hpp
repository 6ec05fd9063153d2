#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// Whether and how the homeserver accepts new accounts.
struct RegistrationInfo {
  bool enabled = false;
  // Each registration flow as the list of its stage types, in order.
  std::vector<std::vector<std::string>> flows{};
  // The terms policies to accept: per policy its name, then its URL.
  std::vector<std::array<std::string, 2>> terms{};
};

void write_json(JsonWriter& writer, const RegistrationInfo& info);

}  // namespace halvorsine::records
