/*
 * Builds a call session from its fixed facts, renders it as props and labels the membership steps.
 * The facts are const and need no lock, while the rang flag is reached through with_state.
 */
#include "core/calls/call_session.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::calls {

std::string step_label(MembershipStep step) {
  switch (step) {
    case MembershipStep::cancelling_old_leave:
      return "cancelling the old leave";
    case MembershipStep::scheduling_leave:
      return "scheduling the leave";
    case MembershipStep::sending_membership:
      return "sending the membership";
    case MembershipStep::none:
      break;
  }
  return {};
}

CallSession::CallSession(std::shared_ptr<sdk::client::Client> client, CallFacts facts)
    : client_(std::move(client)), facts_(std::move(facts)) {}

// The five empty braces are the user id, device id, state key, membership id and intent; client_
// stays null.
CallSession::CallSession(std::string room_id, std::string service_url, std::string identity)
    : facts_{std::move(room_id), std::move(service_url), std::move(identity), {}, {}, {}, {}, {}} {}

records::JsonValue CallSession::props() const {
  records::JsonValue props = records::JsonValue::object();
  props["roomId"] = facts_.room_id;
  props["serviceUrl"] = facts_.service_url;
  props["identity"] = facts_.identity;
  // rang() takes the non-recursive state lock, so props() must not be called inside with_state.
  props["rang"] = rang();
  return props;
}

bool CallSession::rang() const {
  return with_state([](const CallSessionState& state) { return state.rang; });
}

void CallSession::set_rang(bool rang) {
  with_state([rang](CallSessionState& state) { state.rang = rang; });
}

}  // namespace halvorsine::calls
