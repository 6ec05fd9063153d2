#pragma once

// The pieces every record writer is built from: the writers of plain member types (strings,
// booleans, integers, floats), of optional values (null when absent) and lists, the member
// writer (key, then value), unit enumerations written as their names, and tagged unions
// written as one object with the tag first.
//
// Member types are matched exactly: a record member of a type that has no writer here (an
// `int`, say) does not compile rather than being converted silently.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

inline void write_json(JsonWriter& writer, std::string_view text) {
  writer.string(text);
}

// A template, so that pointers and numbers never convert to a boolean on the way.
template <std::same_as<bool> Bool>
void write_json(JsonWriter& writer, Bool value) {
  writer.boolean(value);
}

inline void write_json(JsonWriter& writer, std::uint8_t value) {
  writer.number(static_cast<std::uint16_t>(value));
}
inline void write_json(JsonWriter& writer, std::uint16_t value) {
  writer.number(value);
}
inline void write_json(JsonWriter& writer, std::uint32_t value) {
  writer.number(value);
}
inline void write_json(JsonWriter& writer, std::uint64_t value) {
  writer.number(value);
}
inline void write_json(JsonWriter& writer, std::int64_t value) {
  writer.number(value);
}
// Not finite is written as null.
inline void write_json(JsonWriter& writer, double value) {
  writer.number(value);
}

// Declared before they are defined, so that each can hold the others (a list of lists).
template <typename T>
void write_json(JsonWriter& writer, const std::optional<T>& value);
template <typename T>
void write_json(JsonWriter& writer, const std::vector<T>& values);
template <typename T, std::size_t N>
void write_json(JsonWriter& writer, const std::array<T, N>& values);

template <typename T>
void write_json(JsonWriter& writer, const std::optional<T>& value) {
  if (value) {
    write_json(writer, *value);
  } else {
    writer.null();
  }
}

template <typename T>
void write_json_array(JsonWriter& writer, std::span<const T> values) {
  writer.begin_array();
  for (const T& value : values)
    write_json(writer, value);
  writer.end_array();
}

template <typename T>
void write_json(JsonWriter& writer, const std::vector<T>& values) {
  write_json_array(writer, std::span<const T>(values));
}

template <typename T, std::size_t N>
void write_json(JsonWriter& writer, const std::array<T, N>& values) {
  write_json_array(writer, std::span<const T>(values));
}

// Writes one member of the object being written: its key, then its value.
template <typename T>
void write_member(JsonWriter& writer, std::string_view key, const T& value) {
  writer.key(key);
  write_json(writer, value);
}

// Writes a unit enumeration as the bare string of its name; `names` holds the names indexed
// by the enumeration's values.
template <typename Enum, std::size_t N>
requires std::is_enum_v<Enum>
void write_enum_name(JsonWriter& writer, const std::array<std::string_view, N>& names, Enum value) {
  writer.string(names.at(static_cast<std::size_t>(value)));
}

// A tagged union is a struct holding `std::variant<...> value` of its variants, each a nested
// struct with `kTag`. Record members carry initializers (`{}`) so that a designated
// initializer may leave any of them out; the first variant of a union is the exception: the
// compiler cannot use a nested struct's initializers before the enclosing union is complete,
// and a first variant with initializers would take the union's default constructor away.
//
// Writes a tagged union as one object: the member `tag_key` holding the name of the variant
// (each variant type's `kTag`), then the variant's own members, which `write_members` writes
// for every variant that has any. A variant without members is the tag alone.
template <typename WriteMembers, typename... Variants>
void write_tagged_union(JsonWriter& writer, std::string_view tag_key,
                        const std::variant<Variants...>& value, WriteMembers&& write_members) {
  std::visit(
      [&](const auto& variant) {
        using Variant = std::decay_t<decltype(variant)>;
        writer.begin_object();
        writer.key(tag_key);
        writer.string(Variant::kTag);
        if constexpr (!std::is_empty_v<Variant>)
          write_members(variant);
        writer.end_object();
      },
      value);
}

}  // namespace halvorsine::records
