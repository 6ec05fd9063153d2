#pragma once

#include <string_view>
#include <tuple>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"
#include "core/records/widget.hpp"

namespace halvorsine::records {

template <>
struct RecordShape<Widget> {
  static constexpr std::string_view kName = "Widget";
  static constexpr auto kMembers = std::make_tuple(
      required_member("id", &Widget::id), required_member("kind", &Widget::kind),
      optional_member("name", &Widget::name), required_member("url", &Widget::url),
      optional_member("creator", &Widget::creator), required_member("data", &Widget::data));
};

// Reads a widget as the widget writer wrote it; `data` given as null is the JSON null.
ReadResult<Widget> decode_widget(JsonValue value);

}  // namespace halvorsine::records
