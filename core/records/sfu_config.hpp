#pragma once

#include <iosfwd>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The access to one media server for one call. `jwt` is a short-lived secret of the user:
// `operator<<` shows it as "<redacted>".
struct SfuConfig {
  // The media server service the access is for.
  std::string service_url{};
  // The address to connect to.
  std::string url{};
  std::string jwt{};
  // The participant identity and the media room the token grants.
  std::string identity{};
  std::string alias{};
};

void write_json(JsonWriter& writer, const SfuConfig& config);

// Prints the access for logs and test failures, with the token redacted.
std::ostream& operator<<(std::ostream& out, const SfuConfig& config);

}  // namespace halvorsine::records
