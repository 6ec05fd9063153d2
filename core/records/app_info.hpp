/*
 * Holds a client description together with the table that the record reader uses to fill it from
 * JSON. The reader finds the table through the RecordShape specialization, and decode_app_info
 * runs it.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// The description of this client that is registered with an OAuth server.
struct AppInfo {
  std::string name;
  std::string client_uri;
  std::optional<std::string> logo_uri;
  std::optional<std::string> policy_uri;
  std::optional<std::string> tos_uri;

  friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

// Pairs each JSON key with its field: name and clientUri are required, the three other URIs
// optional. A field added to AppInfo needs an entry here to be read.
template <>
struct RecordShape<AppInfo> {
  static constexpr std::string_view kName = "AppInfo";
  static constexpr auto kMembers = std::make_tuple(
      required_member("name", &AppInfo::name), required_member("clientUri", &AppInfo::client_uri),
      optional_member("logoUri", &AppInfo::logo_uri),
      optional_member("policyUri", &AppInfo::policy_uri),
      optional_member("tosUri", &AppInfo::tos_uri));
};

ReadResult<AppInfo> decode_app_info(JsonValue value);

}  // namespace halvorsine::records
