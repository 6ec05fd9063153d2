/*
 * Builds the contents of a poll's start, its responses and its end. The start filters and numbers
 * its answers and can be refused; the other two return their content directly and point to the
 * start event through one shared reference relation.
 */
#include "core/sending/poll_content.hpp"

#include <nlohmann/json.hpp>

#include "core/notifications/trim_white_space.hpp"

namespace halvorsine::sending {
namespace {

using nlohmann::json;

constexpr const char* kTextKey = "org.matrix.msc1767.text";
constexpr std::size_t kMostAnswers = 20;

json reference_to(const std::string& event_id) {
  return {{"rel_type", "m.reference"}, {"event_id", event_id}};
}

}  // namespace

Expected<json, std::string> poll_start_content(std::string_view question,
                                               const std::vector<std::string>& answers,
                                               std::uint32_t max_selections, bool undisclosed) {
  json listed = json::array();
  for (const auto& answer : answers) {
    auto text = notifications::trim_white_space(answer);
    if (text.empty())
      continue;
    // The id counts kept answers, not input positions: "Yes", " ", "No" becomes a0 for Yes and a1
    // for No. The size is read before the push, so numbering starts at 0.
    listed.push_back({{"id", "a" + std::to_string(listed.size())}, {kTextKey, std::move(text)}});
  }
  if (listed.empty())
    return unexpected(std::string("not enough values"));
  // Checked after blanks are dropped, so 21 inputs with one blank still pass.
  if (listed.size() > kMostAnswers)
    return unexpected(std::string("too many values"));
  // Only a maximum of 0 is changed; the number of answers does not limit it.
  json poll = {{"question", {{kTextKey, notifications::trim_white_space(question)}}},
               {"kind", undisclosed ? "org.matrix.msc3381.poll.undisclosed"
                                    : "org.matrix.msc3381.poll.disclosed"},
               {"max_selections", max_selections == 0 ? 1u : max_selections},
               {"answers", std::move(listed)}};
  return json{{kPollStartType, std::move(poll)}, {kTextKey, nullptr}};
}

// An empty list of ids goes out as an empty array.
json poll_response_content(const std::string& poll_start_id,
                           const std::vector<std::string>& answer_ids) {
  return {{kPollResponseType, {{"answers", answer_ids}}},
          {"m.relates_to", reference_to(poll_start_id)}};
}

json poll_end_content(const std::string& poll_start_id) {
  return {{kTextKey, "The poll has ended"},
          {kPollEndType, json::object()},
          {"m.relates_to", reference_to(poll_start_id)}};
}

}  // namespace halvorsine::sending
