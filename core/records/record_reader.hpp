#pragma once

// The generic readers of parameter values: every type described in record_shape.hpp, and the
// plain member types, read from one parsed JSON value. Include this only in .cpp files: it
// brings in the whole JSON library.
//
// Records (object or array form), enumerations without data (a name, or an object with one
// key whose value is null) and tagged unions (an object with a tag member, or an array whose
// first element is the tag) follow the reading rules and failure texts that the interface
// relies on; the texts are made in read_failure.cpp.

#include <array>
#include <concepts>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/records/read_failure.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"
#include "core/records/scalar_readers.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

template <class T>
concept DescribedRecord = requires {
  RecordShape<T>::kMembers;
};

template <class T>
concept DescribedEnumeration = std::is_enum_v<T> && requires {
  EnumShape<T>::kNames;
};

template <class T>
concept DescribedTaggedUnion = requires {
  TaggedUnionShape<T>::kTagKey;
};

template <DescribedRecord Record>
ReadResult<Record> read_record(JsonValue& value);
template <DescribedEnumeration Enum>
ReadResult<Enum> read_enumeration(const JsonValue& value);
template <DescribedTaggedUnion Union>
ReadResult<Union> read_tagged_union(JsonValue& value);

// The reader of a member type. Specialised below for the plain types; every described type
// goes to its generic reader.
template <class T>
struct ValueReader {
  static ReadResult<T> read(JsonValue& value) {
    if constexpr (DescribedEnumeration<T>) {
      return read_enumeration<T>(value);
    } else if constexpr (DescribedTaggedUnion<T>) {
      return read_tagged_union<T>(value);
    } else {
      static_assert(DescribedRecord<T>, "this member type has no reader");
      return read_record<T>(value);
    }
  }
};

template <>
struct ValueReader<std::string> {
  static ReadResult<std::string> read(JsonValue& value) { return read_string(value); }
};

template <>
struct ValueReader<bool> {
  static ReadResult<bool> read(JsonValue& value) { return read_boolean(value); }
};

template <>
struct ValueReader<std::uint16_t> {
  static ReadResult<std::uint16_t> read(JsonValue& value) { return read_u16(value); }
};

template <>
struct ValueReader<std::uint32_t> {
  static ReadResult<std::uint32_t> read(JsonValue& value) { return read_u32(value); }
};

template <>
struct ValueReader<std::uint64_t> {
  static ReadResult<std::uint64_t> read(JsonValue& value) { return read_u64(value); }
};

template <>
struct ValueReader<double> {
  static ReadResult<double> read(JsonValue& value) { return read_f64(value); }
};

template <>
struct ValueReader<SharedJson> {
  static ReadResult<SharedJson> read(JsonValue& value) { return read_json_value(value); }
};

// X or null: null is absent.
template <class T>
struct ValueReader<std::optional<T>> {
  static ReadResult<std::optional<T>> read(JsonValue& value) {
    if (value.is_null())
      return std::optional<T>();
    auto inner = ValueReader<T>::read(value);
    if (!inner)
      return std::move(inner).failure();
    return std::optional<T>(std::move(*inner));
  }
};

// An array of X: each element read as X, in order; the first failing element ends it.
template <class T>
struct ValueReader<std::vector<T>> {
  static ReadResult<std::vector<T>> read(JsonValue& value) {
    if (!value.is_array())
      return type_failure(value, "a sequence");
    auto& elements = value.get_ref<JsonValue::array_t&>();
    std::vector<T> out;
    out.reserve(elements.size());
    for (JsonValue& element : elements) {
      auto read = ValueReader<T>::read(element);
      if (!read)
        return std::move(read).failure();
      out.push_back(std::move(*read));
    }
    return out;
  }
};

// Reads `value` as a T by the rules of its type.
template <class T>
ReadResult<T> read_value(JsonValue& value) {
  return ValueReader<T>::read(value);
}

namespace record_reading {

// The members of a record or of a tagged union's variant; a variant without members needs
// no shape.
template <class T>
constexpr auto members_of() {
  if constexpr (DescribedRecord<T>) {
    return RecordShape<T>::kMembers;
  } else {
    static_assert(std::is_empty_v<T>, "a variant with members needs a RecordShape");
    return std::tuple<>();
  }
}

template <class T>
inline constexpr std::size_t kMemberCount = std::tuple_size_v<decltype(members_of<T>())>;

template <class Shape>
constexpr bool carries_secrets() {
  if constexpr (requires { Shape::kCarriesSecrets; }) {
    return Shape::kCarriesSecrets;
  } else {
    return false;
  }
}

// Opens a SecretStringsScope for the shapes that carry secrets, and nothing for the others.
struct NoScope {};
template <class Shape>
using SecretScopeFor = std::conditional_t<carries_secrets<Shape>(), SecretStringsScope, NoScope>;

// Calls `visit(member, index)` for each member in declaration order until one returns true;
// gives whether one did.
template <class T, class Visit>
bool visit_members_until(Visit&& visit) {
  static constexpr auto kMembers = members_of<T>();
  return std::apply(
      [&](const auto&... members) {
        std::size_t index = 0;
        return (visit(members, index++) || ...);
      },
      kMembers);
}

template <class Member>
std::optional<ReadFailure> read_member_into(typename Member::RecordType& record,
                                            const Member& member, JsonValue& value) {
  auto read = [&] {
    if constexpr (requires { member.read; }) {
      return member.read(value);
    } else {
      return ValueReader<typename Member::ValueType>::read(value);
    }
  }();
  if (!read)
    return std::move(read).failure();
  record.*member.field = std::move(*read);
  return std::nullopt;
}

// The object form: members in ascending key order, unknown keys skipped, then the first
// required member that was not given, in declaration order, is missing.
template <class T>
std::optional<ReadFailure> read_members_from_object(T& record, JsonValue::object_t& object) {
  std::array<bool, kMemberCount<T>> given{};
  for (auto& entry : object) {
    // Named references rather than structured bindings, which lambdas of some compilers
    // cannot capture.
    const std::string& key = entry.first;
    JsonValue& member_value = entry.second;
    std::optional<ReadFailure> failure;
    visit_members_until<T>([&](const auto& member, std::size_t index) {
      if (member.key != key)
        return false;
      given[index] = true;
      failure = read_member_into(record, member, member_value);
      return true;
    });
    if (failure)
      return failure;
  }
  std::optional<ReadFailure> missing;
  visit_members_until<T>([&](const auto& member, std::size_t index) {
    if (given[index] || member.kind != MemberKind::kRequired)
      return false;
    missing = missing_field(member.key);
    return true;
  });
  return missing;
}

// The positional form: element i is member i. When the elements run out, defaulted members
// keep their defaults and any other member makes the sequence too short; elements beyond
// the last member make it too long, once every member was read.
template <class T, class TooShortWords, class TooLongWords>
std::optional<ReadFailure> read_members_from_sequence(T& record, std::span<JsonValue> elements,
                                                      TooShortWords&& too_short_words,
                                                      TooLongWords&& too_long_words) {
  std::optional<ReadFailure> failure;
  visit_members_until<T>([&](const auto& member, std::size_t index) {
    if (index < elements.size()) {
      failure = read_member_into(record, member, elements[index]);
      return failure.has_value();
    }
    if (member.kind == MemberKind::kDefaulted)
      return false;
    failure = invalid_length(elements.size(), too_short_words());
    return true;
  });
  if (failure)
    return failure;
  if (elements.size() > kMemberCount<T>) {
    return invalid_length(elements.size(), too_long_words());
  }
  return std::nullopt;
}

template <class Variant>
struct VariantTags;

template <class... Alternatives>
struct VariantTags<std::variant<Alternatives...>> {
  static constexpr std::array<std::string_view, sizeof...(Alternatives)> kTags = {
      Alternatives::kTag...};
};

template <class Union>
using VariantOf = decltype(std::declval<Union&>().value);

// Reads the variant at `index` of a tagged union: from the object that holds the tag, or
// from the elements that follow the tag in the array form.
template <class Union, std::size_t I = 0>
ReadResult<Union> read_variant(std::size_t index, JsonValue::object_t* object,
                               std::span<JsonValue> elements) {
  using Variant = VariantOf<Union>;
  if constexpr (I + 1 < std::variant_size_v<Variant>) {
    if (index != I)
      return read_variant<Union, I + 1>(index, object, elements);
  }
  using Alternative = std::variant_alternative_t<I, Variant>;
  Alternative alternative{};
  std::optional<ReadFailure> failure;
  if (object != nullptr) {
    failure = read_members_from_object(alternative, *object);
  } else {
    failure = read_members_from_sequence(
        alternative, elements,
        [] {
          // Only a variant with members can run short.
          if constexpr (DescribedRecord<Alternative>) {
            return "struct variant " + std::string(RecordShape<Alternative>::kName) + " with " +
                   element_count(kMemberCount<Alternative>);
          } else {
            return std::string();
          }
        },
        [] { return element_count(kMemberCount<Alternative>) + " in sequence"; });
  }
  if (failure)
    return std::move(*failure);
  Union out{};
  out.value.template emplace<I>(std::move(alternative));
  return out;
}

}  // namespace record_reading

template <DescribedRecord Record>
ReadResult<Record> read_record(JsonValue& value) {
  using Shape = RecordShape<Record>;
  [[maybe_unused]] record_reading::SecretScopeFor<Shape> secrets;
  Record record{};
  std::optional<ReadFailure> failure;
  if (value.is_object()) {
    failure =
        record_reading::read_members_from_object(record, value.get_ref<JsonValue::object_t&>());
  } else if (value.is_array()) {
    failure = record_reading::read_members_from_sequence(
        record, std::span<JsonValue>(value.get_ref<JsonValue::array_t&>()),
        [] {
          return "struct " + std::string(Shape::kName) + " with " +
                 element_count(record_reading::kMemberCount<Record>);
        },
        [] { return std::string("fewer elements in array"); });
  } else {
    return type_failure(value, "struct " + std::string(Shape::kName));
  }
  if (failure)
    return std::move(*failure);
  return record;
}

template <DescribedEnumeration Enum>
ReadResult<Enum> read_enumeration(const JsonValue& value) {
  static constexpr const auto& kNames = EnumShape<Enum>::kNames;
  const auto by_name = [](const std::string& name) -> ReadResult<Enum> {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (kNames[i] == name)
        return static_cast<Enum>(i);
    }
    return unknown_variant(name, kNames);
  };
  if (value.is_string())
    return by_name(value.get_ref<const std::string&>());
  if (value.is_object()) {
    const auto& object = value.get_ref<const JsonValue::object_t&>();
    if (object.size() != 1)
      return value_failure(value, "map with a single key");
    const auto& [name, member_value] = *object.begin();
    auto named = by_name(name);
    if (named && !member_value.is_null())
      return type_failure(member_value, "unit");
    return named;
  }
  return type_failure(value, "string or map");
}

template <DescribedTaggedUnion Union>
ReadResult<Union> read_tagged_union(JsonValue& value) {
  using Shape = TaggedUnionShape<Union>;
  static constexpr const auto& kTags =
      record_reading::VariantTags<record_reading::VariantOf<Union>>::kTags;
  [[maybe_unused]] record_reading::SecretScopeFor<Shape> secrets;
  const auto read_tag = [](const JsonValue& tag) -> ReadResult<std::size_t> {
    if (!tag.is_string())
      return type_failure(tag, "variant identifier");
    const auto& name = tag.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kTags.size(); ++i) {
      if (kTags[i] == name)
        return i;
    }
    return unknown_variant(name, kTags);
  };
  if (value.is_object()) {
    auto& object = value.get_ref<JsonValue::object_t&>();
    const auto tag = object.find(std::string(Shape::kTagKey));
    if (tag == object.end())
      return missing_field(Shape::kTagKey);
    const auto index = read_tag(tag->second);
    if (!index)
      return index.failure();
    return record_reading::read_variant<Union>(*index, &object, {});
  }
  if (value.is_array()) {
    auto& elements = value.get_ref<JsonValue::array_t&>();
    if (elements.empty())
      return missing_field(Shape::kTagKey);
    const auto index = read_tag(elements.front());
    if (!index)
      return index.failure();
    return record_reading::read_variant<Union>(*index, nullptr,
                                               std::span<JsonValue>(elements).subspan(1));
  }
  return type_failure(value, "internally tagged enum " + std::string(Shape::kName));
}

}  // namespace halvorsine::records
