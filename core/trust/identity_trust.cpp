/*
 * Answers questions about users' identities by sending small JSON commands to the encryption's
 * machine and reading its JSON answers. The two single-user calls share target_of, which checks
 * the id and opens the encryption, and then run_trust, which does the work on the blocking pool.
 * The stream reads a room's members afresh on each encryption change and reports the states that
 * differ from those it remembers. The calls are linked by the encryption's change counter:
 * acknowledge_identity raises it, which wakes streams subscribed to the same encryption.
 */
#include "core/trust/identity_trust.hpp"

#include <spdlog/spdlog.h>

#include <map>
#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/named_logger.hpp"
#include "sdk/room_actions/room_reads.hpp"

namespace halvorsine::trust {
namespace {

using nlohmann::json;
using rpc::CoreError;

spdlog::logger& security_log() {
  static const auto logger = sdk::named_logger("halvorsine_core::rpc::client_security");
  return *logger;
}

boost::asio::awaitable<Expected<std::shared_ptr<sdk::crypto::Encryption>, CoreError>> encryption_of(
    const client::ClientState& state) {
  auto opened = co_await state.client->encryption();
  if (!opened)
    co_return unexpected(CoreError::sdk(opened.error().message()));
  co_return std::move(*opened);
}

// Runs one trust command of the machine on the blocking pool; failures are `sdk`.
boost::asio::awaitable<Expected<json, CoreError>> run_trust(
    const sdk::crypto::Encryption& encryption, std::string command) {
  // The closure holds references to `encryption` and `command`. Both outlive the work because this
  // coroutine stays suspended until run_blocking finishes.
  auto run = [&] { return encryption.machine().trust(command); };
  auto answer = co_await sdk::client::run_blocking(run);
  if (!answer)
    co_return unexpected(CoreError::sdk(answer.error().message()));
  // With exceptions off, text that is not JSON becomes a discarded value; the stream's array check
  // skips such an answer.
  co_return json::parse(*answer, nullptr, false);
}

// The account's encryption and the user an identity method names (`invalidId` for a text that
// is no user id).
struct Target {
  std::shared_ptr<sdk::crypto::Encryption> encryption;
  std::string user_id;
};

// The id is parsed first, so a malformed one fails before the encryption is opened. The returned
// Target shares ownership of the encryption, which keeps it alive over the caller's later waits.
boost::asio::awaitable<Expected<Target, CoreError>> target_of(const client::ClientState& state,
                                                              const std::string& user_id) {
  auto user = client::parse_user_id(user_id);
  if (!user)
    co_return unexpected(std::move(user.error()));
  auto encryption = co_await encryption_of(state);
  if (!encryption)
    co_return unexpected(std::move(encryption.error()));
  co_return Target{std::move(*encryption), user->as_string()};
}

// Any other name, the empty one included, counts as pinned, which is the state the stream does not
// report for a user it has not seen before.
records::IdentityState state_named(const std::string& name) {
  if (name == "verified")
    return records::IdentityState::kVerified;
  if (name == "pinViolation")
    return records::IdentityState::kPinViolation;
  if (name == "verificationViolation")
    return records::IdentityState::kVerificationViolation;
  return records::IdentityState::kPinned;
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<records::UserTrust, CoreError>> user_trust(
    const client::ClientState& state, std::string user_id) {
  auto target = co_await target_of(state, user_id);
  if (!target)
    co_return unexpected(std::move(target.error()));
  std::vector<std::string> users{target->user_id};
  // The keys are fetched before the machine is asked, so that its answer rests on the server's
  // current ones; a failed query ends the call instead of answering from older keys.
  if (auto queried = co_await target->encryption->query_user_keys(std::move(users)); !queried)
    co_return unexpected(CoreError::sdk(queried.error().message()));
  const std::string command = json{{"op", "user_trust"}, {"user_id", target->user_id}}.dump();
  auto answer = co_await run_trust(*target->encryption, command);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  records::UserTrust trust;
  // A field missing from the answer reads as false, so an absent identity or verification is never
  // reported as present.
  trust.has_identity = answer->value("has_identity", false);
  trust.verified = answer->value("verified", false);
  trust.verification_violation = answer->value("verification_violation", false);
  co_return trust;
}

boost::asio::awaitable<Expected<Unit, CoreError>> acknowledge_identity(
    const client::ClientState& state, std::string user_id) {
  auto target = co_await target_of(state, user_id);
  if (!target)
    co_return unexpected(std::move(target.error()));
  const std::string command = json{{"op", "acknowledge"}, {"user_id", target->user_id}}.dump();
  auto answer = co_await run_trust(*target->encryption, command);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  // An identity the machine does not know is an error, and the counter below stays as it was.
  if (answer->value("unknown", false))
    co_return unexpected(CoreError::sdk("unknown identity"));
  // Setting a new value notifies the subscribers, so a running identity_changes_stream reads the
  // states again and sees the accepted identity.
  auto& changes = target->encryption->state_changes();
  changes.set(changes.get() + 1);
  co_return Unit{};
}

boost::asio::awaitable<void> identity_changes_stream(
    std::weak_ptr<client::ClientState> weak, std::string room_id,
    std::function<void(std::vector<records::IdentityChange>)> send) {
  // Only the client is kept for the life of the stream. Releasing the state here lets it be
  // destroyed while the stream is still waiting.
  auto state = weak.lock();
  if (!state)
    co_return;
  auto client = state->client;
  state.reset();
  auto room = client::find_room(*client, room_id);
  if (!room) {
    security_log().error("identity changes stream failed: {}", room.error().display_text());
    co_return;
  }
  auto opened = co_await client->encryption();
  if (!opened) {
    security_log().error("identity changes stream failed: {}", opened.error().message());
    co_return;
  }
  auto encryption = std::move(*opened);
  auto changes = encryption->state_changes().subscribe();
  std::map<std::string, records::IdentityState> known;
  bool first = true;
  // Each change of the encryption may have changed a member's identity; the members are
  // read again each time, so that newcomers are watched as well.
  while (co_await changes.next()) {
    // A round that fails is skipped without ending the stream. `first` stays true until a round
    // gets through, so the next one still does the initial key query and the initial send.
    auto members = co_await sdk::room_actions::joined_and_invited_members(*client, **room);
    if (!members)
      continue;
    std::vector<std::string> users;
    for (const auto& member : *members)
      users.push_back(member.user_id);
    // Keys are requested from the server only until the first send. A failure is just logged,
    // since the machine can still answer from the keys it holds.
    if (first) {
      std::vector<std::string> tracked = users;
      if (auto queried = co_await encryption->query_user_keys(std::move(tracked)); !queried)
        security_log().warn("the keys of a room's members cannot be queried: {}",
                            queried.error().message());
    }
    const std::string command = json{{"op", "identity_states"}, {"user_ids", users}}.dump();
    auto answer = co_await run_trust(*encryption, command);
    if (!answer || !answer->is_array())
      continue;
    std::vector<records::IdentityChange> batch;
    for (const auto& item : *answer) {
      const std::string user = item.value("user_id", "");
      const auto now = state_named(item.value("state", ""));
      const auto before = known.find(user);
      // An unseen user is compared with pinned, a seen one with the last state. For example, a
      // user first read as pinned is not reported, is reported when the state becomes
      // verificationViolation, and is not reported again while it stays so.
      const bool changed =
          before == known.end() ? now != records::IdentityState::kPinned : before->second != now;
      // Unreported states are stored too, since the next round compares against them. Entries are
      // not removed when a member leaves, so one who returns in the same state causes no report.
      known[user] = now;
      if (changed)
        batch.push_back({user, now});
    }
    // The first batch goes out even when empty, which tells the receiver that the initial states
    // have been read; later ones only when something changed.
    if (first || !batch.empty())
      send(std::move(batch));
    first = false;
  }
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::trust
