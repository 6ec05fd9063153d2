#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

// The relations the sending side puts on an outgoing message: replies and thread placement.
namespace halvorsine::sending {

// Whether the content already relates to another event.
bool has_relation(const nlohmann::json& content);

// Makes `content` (without relation) a rich reply to `replied` (the replied-to event as the
// server gives it), without quoted fallback text. In a thread timeline (`thread_root`) the
// reply stays in that thread; elsewhere it joins the thread of the replied-to event when that
// event belongs to one. The replied-to sender is added to `m.mentions` unless it is the user.
// Fails for a state event or an event without sender or id.
Expected<Unit, std::string> make_reply(nlohmann::json& content, const nlohmann::json& replied,
                                       const std::optional<std::string>& own_user_id,
                                       const std::optional<std::string>& thread_root);

// Puts a content without relation into the thread of `thread_root`, with the fallback reply to
// `latest_event_id` (the thread's newest event, or the root) for clients without threads.
void place_in_thread(nlohmann::json& content, const std::string& thread_root,
                     const std::string& latest_event_id);

}  // namespace halvorsine::sending
