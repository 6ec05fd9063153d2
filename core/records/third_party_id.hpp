#pragma once

#include <cstdint>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// An e-mail address or phone number bound to the account.
struct ThirdPartyId {
  std::string medium{};
  std::string address{};
  // Milliseconds since the Unix epoch, as the server reports it.
  std::uint64_t validated_at = 0;
};

void write_json(JsonWriter& writer, const ThirdPartyId& id);

}  // namespace halvorsine::records
