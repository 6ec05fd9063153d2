#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records/call_member.hpp"
#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One thing that happened in a running call.
struct CallEvent {
  // The call's participants now, the whole list.
  struct Members {
    static constexpr std::string_view kTag = "members";
    // First variant: no member initializers, so that the union keeps its default constructor.
    std::vector<CallMember> members;
  };
  // A media key received from the participant `identity`, as base64 text.
  struct Key {
    static constexpr std::string_view kTag = "key";
    std::string identity{};
    std::uint32_t index = 0;
    std::string key{};
  };
  // A user declined the ring.
  struct Declined {
    static constexpr std::string_view kTag = "declined";
    std::string user_id{};
  };
  // The ring went unanswered.
  struct Unanswered {
    static constexpr std::string_view kTag = "unanswered";
  };
  // A participant sent an in-call reaction.
  struct Reaction {
    static constexpr std::string_view kTag = "reaction";
    std::string identity{};
    std::string emoji{};
  };
  // A participant raised (true) or lowered (false) the hand.
  struct HandRaised {
    static constexpr std::string_view kTag = "handRaised";
    std::string identity{};
    bool raised = false;
  };
  // A failure of the call's background work; a fatal one ended the session.
  struct Error {
    static constexpr std::string_view kTag = "error";
    std::string message{};
    bool fatal = false;
  };

  std::variant<Members, Key, Declined, Unanswered, Reaction, HandRaised, Error> value;
};

void write_json(JsonWriter& writer, const CallEvent& event);

}  // namespace halvorsine::records
