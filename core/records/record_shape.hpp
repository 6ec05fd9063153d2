#pragma once

// The vocabulary in which a parameter record, an enumeration or a tagged union describes its
// wire form once; the generic readers of record_reader.hpp read every such type from it, in
// both the object form and the positional (array) form.
//
// A record declares its members in declaration order (which is also the array order):
//
//   template <>
//   struct RecordShape<StoreConfig> {
//     static constexpr std::string_view kName = "StoreConfig";
//     static constexpr auto kMembers = std::make_tuple(
//         required_member("location", &StoreConfig::location),
//         defaulted_member("passphrase", &StoreConfig::passphrase),
//         defaulted_member("excludeInsecureDevices", &StoreConfig::exclude_insecure_devices));
//     static constexpr bool kCarriesSecrets = true;  // optional; see SecretStringsScope
//   };
//
// A defaulted member's default is the value that the struct's own member initializer gives
// it, so each default is written once, in the struct. Each member is read by the reader of
// its C++ type (strings, booleans, u16/u32/u64, f64, `SharedJson` for any JSON value,
// `std::optional<X>` for X or null, `std::vector<X>` for an array of X, and every type that
// has a shape here); a member whose type alone does not tell its wire form names its reader.
//
// An enumeration without data lists its wire names, indexed by its values:
//
//   template <>
//   struct EnumShape<RoomKind> { static constexpr const auto& kNames = kRoomKindNames; };
//
// A tagged union is a struct whose `value` is a `std::variant` of variant structs, each with
// its `kTag`; the union names itself and its tag key, and every variant with members has a
// `RecordShape` whose `kName` is "<Union>::<Variant>" (as in "UiaAuth::Password").

#include <optional>
#include <string_view>
#include <tuple>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"

namespace halvorsine::records {

enum class MemberKind {
  // Must be given, in either form.
  kRequired,
  // X or null: absent when the object form leaves the key out, but the array form needs its
  // element (which may be null).
  kOptional,
  // Keeps its default whenever it is not given, in either form.
  kDefaulted,
};

// Reads one member's value from a JSON value, which it may consume.
template <class Type>
using MemberReader = ReadResult<Type> (*)(JsonValue&);

// One member of a record: its key, the field it fills and its kind. Its value is read by
// the reader of the field's type.
template <class Record, class Type>
struct MemberDescriptor {
  using RecordType = Record;
  using ValueType = Type;

  std::string_view key;
  Type Record::*field;
  MemberKind kind;
};

// A member whose value is read by a reader of its own, for a type whose wire form the type
// alone does not tell (bytes).
template <class Record, class Type>
struct MemberDescriptorWithReader : MemberDescriptor<Record, Type> {
  MemberReader<Type> read;
};

template <class Record, class Type>
constexpr MemberDescriptor<Record, Type> required_member(std::string_view key,
                                                         Type Record::*field) {
  return {key, field, MemberKind::kRequired};
}

template <class Record, class Type>
constexpr MemberDescriptorWithReader<Record, Type> required_member(std::string_view key,
                                                                   Type Record::*field,
                                                                   MemberReader<Type> read) {
  return {{key, field, MemberKind::kRequired}, read};
}

template <class Record, class Type>
constexpr MemberDescriptor<Record, std::optional<Type>> optional_member(
    std::string_view key, std::optional<Type> Record::*field) {
  return {key, field, MemberKind::kOptional};
}

template <class Record, class Type>
constexpr MemberDescriptor<Record, Type> defaulted_member(std::string_view key,
                                                          Type Record::*field) {
  return {key, field, MemberKind::kDefaulted};
}

// Specialised per record: `kName`, `kMembers` and optionally `kCarriesSecrets`.
template <class Record>
struct RecordShape;

// Specialised per enumeration without data: `kNames`.
template <class Enum>
struct EnumShape;

// Specialised per tagged union: `kName`, `kTagKey` and optionally `kCarriesSecrets`.
template <class Union>
struct TaggedUnionShape;

}  // namespace halvorsine::records
