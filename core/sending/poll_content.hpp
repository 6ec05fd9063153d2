#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/expected.hpp"

// The contents of polls as they go out: the unstable poll events that today's clients read,
// with their texts under the extensible-event text key.
namespace halvorsine::sending {

inline constexpr const char* kPollStartType = "org.matrix.msc3381.poll.start";
inline constexpr const char* kPollResponseType = "org.matrix.msc3381.poll.response";
inline constexpr const char* kPollEndType = "org.matrix.msc3381.poll.end";

// A poll start: the question and the answers trimmed, blank answers dropped, the others
// numbered "a0", "a1", … in their order; at least 1 and at most 20 answers must be left (the
// error says "not enough values" or "too many values"). A maximum of 0 counts as 1.
Expected<nlohmann::json, std::string> poll_start_content(std::string_view question,
                                                         const std::vector<std::string>& answers,
                                                         std::uint32_t max_selections,
                                                         bool undisclosed);

// A vote for the answer ids as given (none, repeated or unknown ones included) on the poll.
nlohmann::json poll_response_content(const std::string& poll_start_id,
                                     const std::vector<std::string>& answer_ids);

// The end of the poll.
nlohmann::json poll_end_content(const std::string& poll_start_id);

}  // namespace halvorsine::sending
