#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace halvorsine::records {

// A parsed JSON document. Objects keep their keys in ascending byte order, and a key
// repeated in the parsed text keeps the last value it was given.
using JsonValue = nlohmann::json;

// JSON text kept unparsed and written verbatim (event sources and the like).
struct RawJson {
  std::string text;
};

}  // namespace halvorsine::records
