#pragma once

#include <optional>
#include <string>

#include "core/records/json_writer.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// One widget of a room. The interface also hands it back to ask for the widget's URL.
struct Widget {
  std::string id{};
  std::string kind{};
  std::optional<std::string> name{};
  std::string url{};
  std::optional<std::string> creator{};
  SharedJson data{};

  friend bool operator==(const Widget&, const Widget&) = default;
};

void write_json(JsonWriter& writer, const Widget& widget);

}  // namespace halvorsine::records
