#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/records/write_json.hpp"

namespace halvorsine::records {

// One change of a live list whose elements are records of type T. The receiver applies the
// changes of a batch in order, each against the list as the previous one left it. Indexes
// and lengths count elements from 0.
template <class T>
struct ListDiff {
  // Add the elements at the end, in order.
  struct Append {
    static constexpr std::string_view kTag = "append";
    std::vector<T> values;
  };
  // Remove every element.
  struct Clear {
    static constexpr std::string_view kTag = "clear";
  };
  // Insert the element before the first.
  struct PushFront {
    static constexpr std::string_view kTag = "pushFront";
    T value;
  };
  // Add the element after the last.
  struct PushBack {
    static constexpr std::string_view kTag = "pushBack";
    T value;
  };
  struct PopFront {
    static constexpr std::string_view kTag = "popFront";
  };
  struct PopBack {
    static constexpr std::string_view kTag = "popBack";
  };
  // Insert the element at `index`; the element there and all after it move up by one.
  struct Insert {
    static constexpr std::string_view kTag = "insert";
    std::uint64_t index = 0;
    T value;
  };
  // Replace the element at `index`.
  struct Set {
    static constexpr std::string_view kTag = "set";
    std::uint64_t index = 0;
    T value;
  };
  // Remove the element at `index`; the elements after it move down by one.
  struct Remove {
    static constexpr std::string_view kTag = "remove";
    std::uint64_t index = 0;
  };
  // Keep the first `length` elements.
  struct Truncate {
    static constexpr std::string_view kTag = "truncate";
    std::uint64_t length = 0;
  };
  // Replace the whole list.
  struct Reset {
    static constexpr std::string_view kTag = "reset";
    std::vector<T> values;
  };

  std::variant<Append, Clear, PushFront, PushBack, PopFront, PopBack, Insert, Set, Remove, Truncate,
               Reset>
      value;
};

// Writes one change as an object: `op` first, then `index` or `length`, then `value` or
// `values`. Each element is written by the `write_json` of its record type. A batch, a
// `std::vector<ListDiff<T>>`, is written by the list writer as an array of these objects.
template <class T>
void write_json(JsonWriter& writer, const ListDiff<T>& diff) {
  write_tagged_union(writer, "op", diff.value, [&](const auto& change) {
    if constexpr (requires { change.index; })
      write_member(writer, "index", change.index);
    if constexpr (requires { change.length; })
      write_member(writer, "length", change.length);
    if constexpr (requires { change.value; })
      write_member(writer, "value", change.value);
    if constexpr (requires { change.values; })
      write_member(writer, "values", change.values);
  });
}

}  // namespace halvorsine::records
