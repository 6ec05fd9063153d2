/*
 * Picks the next registration stage in two searches: first for a flow that can be completed
 * without a person, then for the first stage in it that the server does not list as completed.
 */
#include "core/account/registration_stage.hpp"

#include <algorithm>

namespace halvorsine::account {
namespace {

bool can_complete(const std::string& stage, bool has_token) {
  return stage == kDummyStage || (has_token && stage == kRegistrationTokenStage);
}

// "a -> b, c": every flow as its stages, for telling the user what the server wants.
std::string describe_flows(const std::vector<sdk::api::UiaFlow>& flows) {
  std::string text;
  for (const auto& flow : flows) {
    // Tests the text and not the flow's position, so a leading flow without stages adds no comma.
    if (!text.empty())
      text += ", ";
    for (std::size_t i = 0; i < flow.stages.size(); ++i) {
      if (i > 0)
        text += " -> ";
      text += flow.stages[i];
    }
  }
  return text;
}

}  // namespace

Expected<std::string, rpc::CoreError> next_registration_stage(
    const sdk::api::UiaChallenge& challenge, bool has_token) {
  // A flow without stages passes, since all_of is true for an empty range; it then ends as
  // "registration stuck" below.
  const auto acceptable = [has_token](const sdk::api::UiaFlow& flow) {
    return std::all_of(
        flow.stages.begin(), flow.stages.end(),
        [has_token](const std::string& stage) { return can_complete(stage, has_token); });
  };
  const auto flow = std::find_if(challenge.flows.begin(), challenge.flows.end(), acceptable);
  if (flow == challenge.flows.end())
    return unexpected(rpc::CoreError::sdk(describe_flows(challenge.flows)));
  const auto& done = challenge.completed;
  // With the stages token, dummy and only the token completed, this finds the dummy stage.
  const auto next =
      std::find_if(flow->stages.begin(), flow->stages.end(), [&done](const auto& stage) {
        return std::find(done.begin(), done.end(), stage) == done.end();
      });
  if (next == flow->stages.end())
    return unexpected(rpc::CoreError::sdk("registration stuck"));
  return *next;
}

}  // namespace halvorsine::account
