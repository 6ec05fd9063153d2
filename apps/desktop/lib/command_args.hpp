#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "apps/desktop/lib/command_call.hpp"

namespace halvorsine::desktop {

// The shell's own argument error: a missing key, a value of the wrong type or out of range,
// or a body that is not an argument object. The command does not run.
class CommandArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a command's named arguments by their exact key. Every reader throws CommandArgError
// naming the command and the key.
class CommandArgs {
 public:
  explicit CommandArgs(const CommandCall& call);
  ~CommandArgs();
  CommandArgs(const CommandArgs&) = delete;
  CommandArgs& operator=(const CommandArgs&) = delete;

  std::string string(const char* key) const;
  // Absent or null reads as none.
  std::optional<std::string> optional_string(const char* key) const;
  bool boolean(const char* key) const;
  std::uint16_t u16(const char* key) const;
  std::uint32_t u32(const char* key) const;
  std::uint64_t u64(const char* key) const;
  // A channel that the page made: {"$channel": id}; answers the id.
  std::uint64_t channel_id(const char* key) const;
  // The raw value of a present key.
  const nlohmann::json& value(const char* key) const;

  [[noreturn]] void reject(const char* key, const std::string& reason) const;

 private:
  const nlohmann::json& required(const char* key) const;
  std::uint64_t unsigned_in_range(const char* key, std::uint64_t max) const;

  std::string command_;
  std::string body_error_;
  std::unique_ptr<nlohmann::json> object_;
};

}  // namespace halvorsine::desktop
