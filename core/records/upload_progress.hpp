#pragma once

#include <cstdint>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// How far an upload has come, in bytes.
struct UploadProgress {
  std::uint64_t current = 0;
  std::uint64_t total = 0;
};

void write_json(JsonWriter& writer, const UploadProgress& progress);

}  // namespace halvorsine::records
