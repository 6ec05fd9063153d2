#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The outcome of an operation that the server may guard with interactive authentication.
struct UiaOutcome {
  // The operation went through.
  struct Done {
    static constexpr std::string_view kTag = "done";
  };
  // The server wants authentication first.
  struct AuthRequired {
    static constexpr std::string_view kTag = "authRequired";
    std::optional<std::string> session{};
    // Each flow as the list of its stage types.
    std::vector<std::vector<std::string>> flows{};
    // The server's fallback page for a single-sign-on stage.
    std::optional<std::string> sso_url{};
  };

  std::variant<Done, AuthRequired> value;
};

void write_json(JsonWriter& writer, const UiaOutcome& outcome);

}  // namespace halvorsine::records
