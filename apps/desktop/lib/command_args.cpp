/*
 * Parses a command's body once, in the constructor, and then serves typed reads from the parsed
 * object. A bad body does not throw at construction: its reason is kept and thrown by the first
 * read, so a command that reads no arguments never notices it. Most readers go through required,
 * which checks the body before the key, and then check the type themselves.
 */
#include "apps/desktop/lib/command_args.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace halvorsine::desktop {

namespace {

const char* type_name(const nlohmann::json& value) {
  return value.is_null() ? "null" : value.type_name();
}

}  // namespace

CommandArgs::CommandArgs(const CommandCall& call) : command_(call.name) {
  if (call.body_kind == CommandBodyKind::raw_bytes) {
    body_error_ = "expected an object of named arguments, got raw bytes";
    return;
  }
  auto parsed = nlohmann::json::parse(call.body.begin(), call.body.end(), nullptr, false);
  // An empty body is not valid JSON and parses as discarded. Replacing it with an empty object
  // lets a command without arguments be sent with no body.
  if (call.body.empty())
    parsed = nlohmann::json::object();
  if (parsed.is_discarded() || !parsed.is_object()) {
    body_error_ = "expected an object of named arguments";
    return;
  }
  object_ = std::make_unique<nlohmann::json>(std::move(parsed));
}

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs the
// complete type to delete it.
CommandArgs::~CommandArgs() = default;

void CommandArgs::reject(const char* key, const std::string& reason) const {
  throw CommandArgError("invalid argument " + std::string(key) + " of command " + command_ + ": " +
                        reason);
}

// The reference points into object_, so it must not outlive this CommandArgs.
const nlohmann::json& CommandArgs::required(const char* key) const {
  if (!object_)
    throw CommandArgError("command " + command_ + ": " + body_error_);
  auto it = object_->find(key);
  if (it == object_->end()) {
    throw CommandArgError("command " + command_ + " is missing the argument " + key);
  }
  return *it;
}

const nlohmann::json& CommandArgs::value(const char* key) const {
  return required(key);
}

std::string CommandArgs::string(const char* key) const {
  const auto& value = required(key);
  if (!value.is_string())
    reject(key, std::string("expected a string, got ") + type_name(value));
  return value.get<std::string>();
}

std::optional<std::string> CommandArgs::optional_string(const char* key) const {
  // This reader cannot use required, which throws on an absent key, so it repeats the body check.
  // A bad body is still an error here, not an absent value.
  if (!object_)
    throw CommandArgError("command " + command_ + ": " + body_error_);
  auto it = object_->find(key);
  if (it == object_->end() || it->is_null())
    return std::nullopt;
  if (!it->is_string())
    reject(key, std::string("expected a string, got ") + type_name(*it));
  return it->get<std::string>();
}

bool CommandArgs::boolean(const char* key) const {
  const auto& value = required(key);
  if (!value.is_boolean())
    reject(key, std::string("expected a boolean, got ") + type_name(value));
  return value.get<bool>();
}

std::uint64_t CommandArgs::unsigned_in_range(const char* key, std::uint64_t max) const {
  const auto& value = required(key);
  // The unsigned case comes first because is_number_integer also holds for unsigned values, and
  // reading one above the int64 maximum as signed would make it negative. The parser stores plain
  // non-negative integers as unsigned, so the signed branch mostly sees negatives: -1 is "out of
  // range", not a wrong type.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max)
      reject(key, "out of range");
    return number;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || static_cast<std::uint64_t>(number) > max)
      reject(key, "out of range");
    return static_cast<std::uint64_t>(number);
  }
  // Fractions end up here, and 1.0 counts as one although its value is whole.
  reject(key, std::string("expected an unsigned integer, got ") + type_name(value));
}

// The range is checked at 64 bits before narrowing, so 65536 is refused instead of becoming 0.
std::uint16_t CommandArgs::u16(const char* key) const {
  return static_cast<std::uint16_t>(
      unsigned_in_range(key, std::numeric_limits<std::uint16_t>::max()));
}

std::uint32_t CommandArgs::u32(const char* key) const {
  return static_cast<std::uint32_t>(
      unsigned_in_range(key, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t CommandArgs::u64(const char* key) const {
  return unsigned_in_range(key, std::numeric_limits<std::uint64_t>::max());
}

std::uint64_t CommandArgs::channel_id(const char* key) const {
  const auto& value = required(key);
  if (value.is_object()) {
    auto it = value.find("$channel");
    // A negative or fractional id falls through to the same rejection as a value that is not an
    // object.
    if (it != value.end() && it->is_number_unsigned())
      return it->get<std::uint64_t>();
  }
  reject(key, "expected a channel made by the page");
}

}  // namespace halvorsine::desktop
