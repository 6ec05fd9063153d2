/*
 * Drives device and user verification by sending JSON commands to the encryption and reading its
 * JSON answers. A request function, or the stream of incoming requests, produces a
 * VerificationFlow, which holds the ids and the encryption that later commands need. The user's
 * choices then go through run_flow_action, while verification_flow_watch reads the state again
 * after each change and reports it as a status. The two do not call each other: an action's effect
 * shows up in the watch through the encryption's state.
 */
#include "core/encryption/verification.hpp"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "core/client/identifiers.hpp"
#include "core/room_create/direct_chat.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/transaction_id.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/client_encryption.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/named_logger.hpp"
#include "sdk/send_queue/room_send_request.hpp"

namespace halvorsine::encryption {
namespace {

using nlohmann::json;
using rpc::CoreError;
using Status = records::VerificationStatus;

spdlog::logger& verification_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::encryption::verification");
  return *logger;
}

// Malformed text, or JSON that is not an object, becomes an empty object, so callers can read
// fields with defaults and need no error path of their own.
json parsed(const std::string& text) {
  auto value = json::parse(text, nullptr, false);
  return value.is_object() ? value : json::object();
}

// The account's encryption and own user id, for the request-creating methods: every failure
// there is `sdk` with its text.
struct Signed {
  std::shared_ptr<sdk::crypto::Encryption> encryption;
  std::string own_user_id;
};

boost::asio::awaitable<Expected<Signed, CoreError>> signed_encryption(
    const client::ClientState& state) {
  // The session is checked first, so being signed out is reported as such and not as an encryption
  // failure. It also supplies the own user id that each flow carries.
  const auto session = state.client->session();
  if (!session)
    co_return unexpected(CoreError::not_signed_in());
  auto opened = co_await state.client->encryption();
  if (!opened)
    co_return unexpected(CoreError::sdk(opened.error().message()));
  co_return Signed{std::move(*opened), session->meta.user_id.as_string()};
}

// Runs a request-creating command and wraps the request it made.
boost::asio::awaitable<FlowOutcome> new_flow(const Signed& account, json command) {
  // An error here means that the command itself failed; an answer can still report a refusal in
  // its fields, which is checked next.
  auto answer = co_await account.encryption->verification(command.dump());
  if (!answer)
    co_return unexpected(CoreError::sdk(answer.error().message()));
  const json made = parsed(*answer);
  if (made.value("unknown_device", false))
    co_return unexpected(CoreError::invalid_id("unknown device"));
  // The ids come from the answer and not from the command, since a self or device request does not
  // name the other user. The flow shares ownership of the encryption, so it can outlive the
  // account value.
  co_return std::make_shared<VerificationFlow>(made.value("other_user_id", ""), account.own_user_id,
                                               account.encryption, made.value("flow_id", ""));
}

// Sends the in-room request message into the direct chat with `user_id` (encrypted where the
// room is); answers the room and the message's event id.
boost::asio::awaitable<Expected<std::pair<std::string, std::string>, CoreError>> send_room_request(
    const client::ClientState& state, const std::string& user_id, std::string content) {
  auto room = co_await room_create::start_dm(state.client, user_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The transaction id is new for each request, so the homeserver takes two requests to the same
  // user as two messages and not as a resend.
  sdk::send_queue::OutgoingEvent event{*room, "m.room.message", sdk::api::new_transaction_id(),
                                       std::move(content)};
  // Encryption, where the room needs it, has to come before sending, so what is sent is the
  // prepared event and not the one built above.
  auto prepared = co_await sdk::crypto::prepare_outgoing_event(*state.client, std::move(event));
  if (!prepared)
    co_return unexpected(CoreError::sdk(prepared.error().message()));
  auto sent = co_await sdk::send_queue::send_room_event(state.client->api(), *prepared);
  if (!sent)
    co_return unexpected(CoreError::sdk(sent.error().message()));
  co_return std::pair{*room, *sent};
}

// Commands name a flow by the other user and the flow id together. Whether an emoji flow was
// recorded goes along as well, read from the flow when the command is built.
json flow_command(const VerificationFlow& flow, std::string_view op) {
  return {{"op", op},
          {"user_id", flow.other_user_id()},
          {"flow_id", flow.flow_id()},
          {"use_recorded", flow.emoji_flow_recorded()}};
}

std::string_view action_op(FlowAction action) {
  switch (action) {
    case FlowAction::accept:
      return "accept";
    case FlowAction::start_sas:
      return "start_sas";
    case FlowAction::accept_sas:
      return "accept_sas";
    case FlowAction::confirm:
      return "confirm";
    case FlowAction::mismatch:
      return "mismatch";
    // Cancelling aims at the emoji step first; run_flow_action falls back to cancelling the whole
    // request when there is no such step.
    case FlowAction::cancel:
      return "cancel_sas";
  }
  // Reached only with a value outside the enumerators. The switch has no default, so a compiler
  // can warn when a new action is left out.
  return "";
}

// Serves requests and emoji flows alike, as both give reason and by_us in the same form.
Status cancelled(const json& state) {
  return {Status::Cancelled{state.value("reason", ""), state.value("by_us", false)}};
}

// Covers the time before an emoji flow begins. Any other state, such as "transitioned", gives no
// status, and the watch then sends nothing. "created" becomes Requested, while "requested" becomes
// Incoming and names the other user.
std::optional<Status> request_status(const json& request, const VerificationFlow& flow) {
  const std::string state = request.value("state", "");
  if (state == "created")
    return Status{Status::Requested{}};
  if (state == "requested")
    return Status{Status::Incoming{flow.other_user_id(), flow.is_self_verification()}};
  if (state == "ready")
    return Status{Status::Ready{}};
  if (state == "done")
    return Status{Status::Done{}};
  if (state == "cancelled")
    return cancelled(request);
  return std::nullopt;
}

// Unlike request_status this always gives a status: a state it does not name counts as SasStarted.
Status sas_status(const json& sas) {
  const std::string state = sas.value("state", "");
  if (state == "started")
    return {Status::SasIncoming{}};
  if (state == "keys_exchanged") {
    Status::Emojis emojis;
    for (const auto& emoji : sas.value("emojis", json::array()))
      emojis.emojis.push_back({emoji.value("symbol", ""), emoji.value("description", "")});
    const auto decimals = sas.value("decimals", json::array());
    // Copies at most three numbers, whatever the length of the array; a shorter one leaves the
    // remaining places as they were.
    for (std::size_t i = 0; i < 3 && i < decimals.size(); ++i)
      emojis.decimals[i] = decimals[i].get<std::uint16_t>();
    return {std::move(emojis)};
  }
  if (state == "confirmed")
    return {Status::Confirmed{}};
  if (state == "done")
    return {Status::Done{}};
  if (state == "cancelled")
    return cancelled(sas);
  return {Status::SasStarted{}};  // created, accepted
}

// Confirmed is not final: the watch has to go on until the flow is done or cancelled.
bool is_final(const Status& status) {
  return std::holds_alternative<Status::Done>(status.value) ||
         std::holds_alternative<Status::Cancelled>(status.value);
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<FlowOutcome> request_self_verification(const client::ClientState& state) {
  auto account = co_await signed_encryption(state);
  if (!account)
    co_return unexpected(std::move(account.error()));
  // No device is named here, unlike in the request for a single device below.
  json command = {{"op", "request_self"}};
  co_return co_await new_flow(*account, std::move(command));
}

boost::asio::awaitable<FlowOutcome> request_device_verification(const client::ClientState& state,
                                                                std::string device_id) {
  auto account = co_await signed_encryption(state);
  if (!account)
    co_return unexpected(std::move(account.error()));
  json command = {{"op", "request_device"}, {"device_id", device_id}};
  co_return co_await new_flow(*account, std::move(command));
}

boost::asio::awaitable<FlowOutcome> request_user_verification(const client::ClientState& state,
                                                              std::string user_id) {
  // The id is checked before anything else, so a malformed one fails without touching the
  // encryption or the homeserver.
  auto user = client::parse_user_id(user_id);
  if (!user)
    co_return unexpected(std::move(user.error()));
  auto account = co_await signed_encryption(state);
  if (!account)
    co_return unexpected(std::move(account.error()));
  const std::string target = user->as_string();
  // The user's identity as the server has it now: a query first.
  std::vector<std::string> users{target};
  if (auto queried = co_await account->encryption->query_user_keys(std::move(users)); !queried)
    co_return unexpected(CoreError::sdk(queried.error().message()));
  // A user is asked through a room message, so this takes two commands: the first only makes the
  // message's content, and the flow is created once the message has been sent.
  const std::string content_command =
      json{{"op", "user_request_content"}, {"user_id", target}}.dump();
  auto content = co_await account->encryption->verification(content_command);
  if (!content)
    co_return unexpected(CoreError::sdk(content.error().message()));
  auto sent = co_await send_room_request(state, target, parsed(*content)["content"].dump());
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  // The event id exists only after the homeserver has accepted the message, so this command cannot
  // come earlier. It ties the new flow to that room and event.
  json command = {{"op", "request_user"},
                  {"user_id", target},
                  {"room_id", sent->first},
                  {"event_id", sent->second}};
  co_return co_await new_flow(*account, std::move(command));
}

boost::asio::awaitable<void> verification_requests_stream(
    std::weak_ptr<client::ClientState> weak,
    std::function<void(std::shared_ptr<VerificationFlow>)> send) {
  auto state = weak.lock();
  if (!state)
    co_return;
  auto account = co_await signed_encryption(*state);
  // The state is held until here because signed_encryption works on a reference to it across its
  // waits. After that the account has what the stream needs, and waiting no longer keeps the state
  // alive.
  state.reset();
  if (!account) {
    verification_log().error("verification requests cannot be watched: {}", account.error().text());
    co_return;
  }
  auto incoming = account->encryption->incoming_verifications().subscribe();
  // The first batch is the one current at subscribing: those requests came before.
  if (!co_await incoming.next())
    co_return;
  while (auto batch = co_await incoming.next()) {
    // A batch can hold several requests; each gets a flow of its own, and all of them share one
    // encryption.
    for (const auto& request : batch->requests)
      send(std::make_shared<VerificationFlow>(request.user_id, account->own_user_id,
                                              account->encryption, request.flow_id));
  }
}

boost::asio::awaitable<Expected<Unit, CoreError>> run_flow_action(
    std::shared_ptr<VerificationFlow> flow, FlowAction action) {
  if (!flow->encryption())
    co_return unexpected(CoreError::sdk("no verification request"));
  auto answer =
      co_await flow->encryption()->verification(flow_command(*flow, action_op(action)).dump());
  if (!answer)
    co_return unexpected(rpc::core_error_from_sdk(answer.error()));
  const json done = parsed(*answer);
  // The command went through but emoji verification cannot be used, which the caller sees as an
  // error and not as a silent success.
  if (done.value("unavailable", false))
    co_return unexpected(CoreError::sdk("emoji verification unavailable"));
  // The answer says that there was no emoji step to act on. For any action but cancel that is an
  // error, since there is nothing to accept, confirm or reject.
  if (done.value("no_sas", false)) {
    if (action != FlowAction::cancel)
      co_return unexpected(CoreError::sdk("no emoji verification in progress"));
    // Without an emoji flow, cancelling ends the request itself.
    auto cancelled =
        co_await flow->encryption()->verification(flow_command(*flow, "cancel_request").dump());
    if (!cancelled)
      co_return unexpected(rpc::core_error_from_sdk(cancelled.error()));
  }
  co_return Unit{};
}

boost::asio::awaitable<void> verification_flow_watch(std::shared_ptr<VerificationFlow> flow,
                                                     std::function<void(Status)> send) {
  if (!flow->encryption())
    co_return;
  auto changes = flow->encryption()->state_changes().subscribe();
  const std::string command = flow_command(*flow, "state").dump();
  // Goes from false to true once and never back. From then on the status comes from the emoji
  // flow, and the request itself counts only when it is cancelled.
  bool emoji_phase = false;
  std::string last_sent;
  // Each change of the encryption may have moved the request on; a status is sent when it
  // differs from the last one sent.
  while (co_await changes.next()) {
    auto read = co_await flow->encryption()->verification(command);
    // A failed read does not end the watch; the next change tries again.
    if (!read)
      continue;
    const json now = parsed(*read);
    // An answer without the request means there is nothing left to follow, so the watch ends
    // without sending a final status.
    if (!now.contains("request") || !now["request"].is_object())
      co_return;
    const json& request = now["request"];
    const std::string request_state = request.value("state", "");
    std::optional<Status> status;
    // The request went on with a method other than emoji comparison, which this watch does not
    // report.
    if (request_state == "transitioned" && request.value("method", "") != "sas")
      co_return;
    if (request_state == "transitioned" && !emoji_phase) {
      emoji_phase = true;
      flow->record_emoji_flow();
    }
    // A cancelled request is tested before the emoji flow, so it wins even if the answer still
    // holds an emoji state. With neither at hand, status stays empty and this change is skipped.
    if (emoji_phase && request_state == "cancelled")
      status = cancelled(request);
    else if (emoji_phase && now.contains("sas") && now["sas"].is_object())
      status = sas_status(now["sas"]);
    else if (!emoji_phase)
      status = request_status(request, *flow);
    if (!status)
      continue;
    // Statuses are compared by their JSON text, which takes in their contents as well as their
    // kind. If two changes in a row both read as ready, the second gives the same text and is not
    // sent; last_sent starts empty, so the first status goes out.
    std::string key;
    records::JsonWriter writer(key);
    records::write_json(writer, *status);
    if (key == last_sent)
      continue;
    last_sent = std::move(key);
    // Worked out before the status is moved into send, as it could not be read reliably
    // afterwards. After Done or Cancelled the watch ends, so either is the last status sent.
    const bool final = is_final(*status);
    send(std::move(*status));
    if (final)
      co_return;
  }
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::encryption
