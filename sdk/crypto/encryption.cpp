/*
 * Drives the crypto machine of one account: after a sync it feeds the machine what arrived, sends
 * what the machine asks for, decrypts room events and keeps the key backup going. Machine calls
 * run inside run_blocking and HTTP is awaited between them. `requests_` guards each round of
 * reading, sending and marking; send_outgoing_locked, send_each, send_and_mark and share_room_key
 * rely on their caller holding it. Observers learn of progress through the counters and the batch
 * of incoming verifications.
 */
#include "sdk/crypto/encryption.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/bridge_answer.hpp"
#include "sdk/crypto/crypto_log.hpp"
#include "sdk/crypto/key_backup.hpp"
#include "sdk/crypto/outgoing_request.hpp"
#include "sdk/crypto/room_event_decryption.hpp"
#include "sdk/crypto/verification_requests.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/sync/encryption_inbox.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

// To-device events handed to the machine per call.
constexpr std::size_t kToDeviceBatch = 200;

// The room store is held weakly, so it can be gone by the time queued work runs; that work then
// answers this error.
Error store_closed() {
  return Error::local("the store was closed");
}

Expected<json, Error> parse(const Expected<std::string, Error>& text) {
  return parse_bridge_answer(text);
}

// Only the `untrusted` setting accepts any sender; whatever else is set falls on the stricter
// side.
SenderTrust sender_trust(const client::EncryptionSettings& settings) {
  return settings.decryption_trust == client::EncryptionSettings::DecryptionTrust::untrusted
             ? SenderTrust::any
             : SenderTrust::cross_signed_or_legacy;
}

// What the sync inbox holds, handed to the machine; answers the room keys and the verification
// requests that arrived, {"room_keys", "verification_requests"}. The to-device events are taken
// out of the inbox only once the machine has them.
Expected<json, Error> feed_inbox(const CryptoBridge& machine, store::AccountStore& store,
                                 SenderTrust trust) {
  json room_keys = json::array();
  json verification_requests = json::array();
  json to_device = json::array();
  auto lists = sync::take_device_list_changes(store);
  if (!lists)
    return unexpected(std::move(lists.error()));
  auto counts = sync::one_time_key_counts(store);
  if (!counts)
    return unexpected(std::move(counts.error()));
  auto fallback = sync::unused_fallback_key_types(store);
  if (!fallback)
    return unexpected(std::move(fallback.error()));
  json changed = json::array();
  json left = json::array();
  // Every change other than `left` is reported to the machine as changed.
  for (const auto& [user, change] : *lists)
    (change == sync::DeviceListChange::left ? left : changed).push_back(user);
  bool first = true;
  for (;;) {
    auto events = sync::pending_to_device_events(store, kToDeviceBatch);
    if (!events)
      return unexpected(std::move(events.error()));
    // The first round goes ahead with an empty inbox too, because the key counts and device lists
    // must reach the machine even when no event arrived.
    if (events->empty() && !first)
      break;
    json received = json::array();
    for (const auto& event : *events) {
      // Parsed without exceptions. An event that is not JSON is left out here but still leaves the
      // inbox with its batch, so it cannot hold up the ones after it.
      auto parsed = json::parse(event.event_json, nullptr, false);
      if (!parsed.is_discarded())
        received.push_back(std::move(parsed));
    }
    // Each call carries the counts again. Unknown fallback key types are sent as null, which is
    // kept apart from an empty list.
    json changes = {{"to_device_events", std::move(received)},
                    {"one_time_key_counts", *counts},
                    {"unused_fallback_key_types", *fallback ? json(**fallback) : json(nullptr)}};
    // The device lists go with the first batch only, so the machine is told of each change once
    // per feed.
    if (first) {
      changes["changed"] = changed;
      changes["left"] = left;
    }
    auto taken = parse(machine.receive_sync_changes(changes.dump(), trust));
    if (!taken)
      return unexpected(std::move(taken.error()));
    for (auto& key : (*taken)["room_keys"])
      room_keys.push_back(std::move(key));
    if (taken->contains("verification_requests"))
      for (auto& request : (*taken)["verification_requests"])
        verification_requests.push_back(std::move(request));
    if (taken->contains("to_device"))
      for (auto& event : (*taken)["to_device"])
        to_device.push_back(std::move(event));
    // Comes after the machine has accepted the batch: an early return above leaves these events in
    // the inbox, and the next feed hands them over again.
    if (!events->empty()) {
      if (auto removed = sync::remove_to_device_events(store, events->back().id); !removed)
        return unexpected(std::move(removed.error()));
    }
    first = false;
    // A short batch is the last one. 450 events take rounds of 200, 200 and 50; 400 take two full
    // rounds and a third that finds nothing and stops above.
    if (events->size() < kToDeviceBatch)
      break;
  }
  return json{{"room_keys", std::move(room_keys)},
              {"verification_requests", std::move(verification_requests)},
              {"to_device", std::move(to_device)}};
}

}  // namespace

// Answers a shared_ptr because the coroutines below keep the object alive through
// shared_from_this.
Expected<std::shared_ptr<Encryption>, Error> Encryption::open(
    EncryptionParts parts, const std::filesystem::path& store_directory, std::string_view user_id,
    std::string_view device_id, const std::optional<store::StoreSecret>& secret) {
  auto machine = CryptoBridge::open(store_directory, user_id, device_id, secret);
  if (!machine)
    return unexpected(std::move(machine.error()));
  crypto_log().info("encryption opened for device {}", device_id);
  return std::shared_ptr<Encryption>(
      new Encryption(std::move(parts), std::move(*machine), std::string(user_id)));
}

SenderTrust Encryption::decryption_trust() const {
  return sender_trust(parts_.settings);
}

// The executor is read from `parts_`, as the parameter has been moved from by then; `parts_`
// therefore has to be initialized before the two members that use it.
Encryption::Encryption(EncryptionParts parts, std::unique_ptr<CryptoBridge> machine,
                       std::string user_id)
    : parts_(std::move(parts)),
      machine_(std::move(machine)),
      user_id_(std::move(user_id)),
      requests_(parts_.executor),
      recovery_(parts_.executor) {}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<Unit, Error>> Encryption::after_sync(
    std::shared_ptr<const rooms::StoreChanges> changes) {
  // Keeps the object alive across the suspensions, even if its owner lets go of it meanwhile.
  auto self = shared_from_this();
  auto rooms = parts_.rooms;
  json room_keys = json::array();
  std::vector<VerificationRequestId> incoming;
  RoomVerificationFeed room_verification;
  // Without encryption changes the inbox is left alone, but the rest of the turn still runs.
  if (changes && changes->encryption) {
    auto feed = [&]() -> Expected<json, Error> {
      auto store = rooms.lock();
      if (!store)
        return unexpected(store_closed());
      return feed_inbox(*machine_, store->account_store(), sender_trust(parts_.settings));
    };
    auto fed = co_await client::run_blocking(feed);
    if (!fed)
      co_return unexpected(std::move(fed.error()));
    room_keys = std::move((*fed)["room_keys"]);
    incoming = verification_request_ids((*fed)["verification_requests"].dump());
    publish_decrypted_to_device((*fed)["to_device"]);
  }
  // Cross-signing is set up only once the own keys query went through: before that, an
  // identity on the server cannot be told from none.
  if (auto sent = co_await send_outgoing_requests(); !sent) {
    crypto_log().warn("encryption requests failed: {}", sent.error().message());
  } else if (parts_.settings.auto_enable_cross_signing && !cross_signing_checked_.exchange(true)) {
    // The flag was set before this attempt and a failure does not clear it, so a failed setup is
    // not repeated at every sync.
    if (auto set_up = co_await set_up_cross_signing(); !set_up)
      crypto_log().warn("cross-signing could not be set up: {}", set_up.error().message());
  }

  // Stands before the decryption, whose missing keys are then looked for in the backup.
  co_await set_up_key_backup_once();

  // The rooms' new events, and the cached events whose key just arrived.
  std::map<std::string, std::set<std::string>> keys_by_room;
  // Keys without both ids are passed over. The sets drop duplicates, so a session that arrived
  // twice is tried once.
  for (const auto& key : room_keys) {
    if (key.contains("room_id") && key.contains("session_id"))
      keys_by_room[key["room_id"].get<std::string>()].insert(key["session_id"].get<std::string>());
  }
  std::map<std::string, MissingSessions> missing_by_room;
  auto decrypt = [&]() -> Expected<Unit, Error> {
    auto store = rooms.lock();
    if (!store)
      return unexpected(store_closed());
    const auto trust = sender_trust(parts_.settings);
    const auto note = [&](const std::string& room_id, MissingSessions missing) {
      // merge joins the sets: a session missed by a new event and by a waiting one of the same
      // room is fetched once.
      if (!missing.empty())
        missing_by_room[room_id].merge(missing);
    };
    if (changes) {
      for (const auto& [room_id, append] : changes->timelines) {
        auto done = decrypt_new_events(*machine_, *store, room_id, append, trust);
        if (!done)
          return unexpected(std::move(done.error()));
        note(room_id, std::move(*done));
        feed_room_verification_events(*machine_, *store, room_id, append, room_verification);
      }
    }
    for (const auto& [room_id, sessions] : keys_by_room) {
      auto done = decrypt_waiting_events(*machine_, *store, room_id, sessions, trust);
      if (!done)
        return unexpected(std::move(done.error()));
      note(room_id, std::move(*done));
    }
    return Unit{};
  };
  // The result is kept rather than answered here, so that key fetching, backup, verification and
  // the notifications still happen when decryption failed.
  auto decrypted = co_await client::run_blocking(decrypt);
  for (auto& [room_id, sessions] : missing_by_room)
    co_await fetch_backed_up_keys(room_id, std::move(sessions));
  if (machine_backs_up()) {
    auto guard = co_await requests_.acquire();
    auto uploaded = co_await upload_room_keys(*parts_.api, *machine_);
    if (!uploaded) {
      crypto_log().warn("room keys could not be backed up: {}", uploaded.error().message());
    } else if (!*uploaded) {
      crypto_log().info("the key backup was replaced on the server; it is set up again");
      // With both flags cleared, uploads stop and set_up_key_backup_once does its work again at
      // the next turn.
      backs_up_.store(false);
      backup_set_up_.store(false);
    }
  }
  if (!room_verification.waiting.empty())
    co_await feed_after_query(room_verification);
  for (auto& id : room_verification.incoming)
    incoming.push_back(std::move(id));
  // What verification events made the machine want to send (a cancellation of its own).
  if (auto sent = co_await send_outgoing_requests(); !sent)
    crypto_log().warn("encryption requests failed: {}", sent.error().message());
  if (!incoming.empty()) {
    // The sequence goes up with each batch, so two batches with the same ids still differ.
    auto batch = incoming_verifications_.get();
    incoming_verifications_.set({batch.sequence + 1, std::move(incoming)});
  }
  // Raised even when decryption failed, as the steps before it may have changed the machine's
  // state.
  state_changes_.set(state_changes_.get() + 1);
  if (!decrypted)
    co_return unexpected(std::move(decrypted.error()));
  co_return Unit{};
}

// Feeds again the events that had to wait for their senders' keys. What this adds to `feed` is
// read by after_sync right afterwards.
boost::asio::awaitable<void> Encryption::feed_after_query(RoomVerificationFeed& feed) {
  if (auto queried = co_await query_user_keys(feed.senders_to_query); !queried) {
    crypto_log().warn("the keys of verification requesters cannot be queried: {}",
                      queried.error().message());
    co_return;
  }
  // The list is moved out first because feeding can add to feed.waiting, which must not grow while
  // it is being walked. The clear gives the moved-from vector a definite state.
  auto waiting = std::move(feed.waiting);
  feed.waiting.clear();
  auto again = [&] {
    for (const auto& [room_id, event] : waiting)
      feed_room_verification_event(*machine_, room_id, event, feed);
    return Unit{};
  };
  co_await client::run_blocking(again);
}

// Runs one command on the machine and sends the requests it produced. The lock is taken only when
// there is something to send.
boost::asio::awaitable<Expected<std::string, Error>> Encryption::verification(
    std::string command_json) {
  auto self = shared_from_this();
  auto run = [&] { return parse(machine_->verification(command_json)); };
  auto answer = co_await client::run_blocking(run);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  if (answer->contains("requests") && !(*answer)["requests"].empty()) {
    auto guard = co_await requests_.acquire();
    auto sent = co_await send_each((*answer)["requests"].dump());
    if (!sent)
      co_return unexpected(std::move(sent.error()));
    // A confirmation can make the machine ask for more (secrets of the own account, signatures).
    if (auto more = co_await send_outgoing_locked(); !more)
      crypto_log().warn("encryption requests failed: {}", more.error().message());
  }
  state_changes_.set(state_changes_.get() + 1);
  co_return answer->dump();
}

boost::asio::awaitable<void> Encryption::set_up_key_backup_once() {
  if (backup_set_up_.load())
    co_return;
  auto guard = co_await requests_.acquire();
  // Checked again under the lock: another coroutine may have finished the setup while this one
  // waited.
  if (backup_set_up_.load())
    co_return;
  auto set_up =
      co_await set_up_key_backup(*parts_.api, *machine_, parts_.settings.auto_enable_backups);
  // The flag stays unset on failure, so the next turn tries again. An answer of "false" does count
  // as set up, with no backup in use.
  if (!set_up) {
    crypto_log().warn("the key backup could not be set up: {}", set_up.error().message());
    co_return;
  }
  // Stored before `backup_set_up_`, so whoever sees the setup as done also sees its result.
  backs_up_.store(*set_up);
  backup_set_up_.store(true);
}

// Fetches the given sessions from the backup, decrypts the events that waited for them and answers
// the sessions that were imported. It takes `requests_` itself, so it is called without holding
// it.
boost::asio::awaitable<std::set<std::string>> Encryption::fetch_backed_up_keys(
    std::string room_id, std::set<std::string> sessions) {
  if (parts_.settings.backup_download !=
      client::EncryptionSettings::BackupDownload::after_decryption_failure)
    co_return std::set<std::string>();
  {
    std::lock_guard lock(backup_mutex_);
    // Drops the sessions asked for before: emplace reports false for a pair already noted.
    // Checking and noting under one lock keeps two coroutines from asking for the same session.
    std::erase_if(sessions, [&](const std::string& session) {
      return !backup_asked_.emplace(room_id, session).second;
    });
  }
  if (sessions.empty())
    co_return std::set<std::string>();
  std::set<std::string> imported;
  {
    // The lock covers the download only and is released before the events are decrypted.
    auto guard = co_await requests_.acquire();
    auto fetched = co_await download_room_keys(*parts_.api, *machine_, room_id, sessions);
    if (!fetched) {
      // Asked again at the next failure.
      crypto_log().warn("room keys could not be fetched from the key backup: {}",
                        fetched.error().message());
      std::lock_guard lock(backup_mutex_);
      for (const auto& session : sessions)
        backup_asked_.erase({room_id, session});
      co_return imported;
    }
    // Sessions the backup did not have stay noted as asked, unlike those of a failed request.
    imported = std::move(*fetched);
  }
  if (imported.empty())
    co_return imported;
  auto rooms = parts_.rooms;
  auto decrypt = [&]() -> Expected<MissingSessions, Error> {
    auto store = rooms.lock();
    if (!store)
      return unexpected(store_closed());
    return decrypt_waiting_events(*machine_, *store, room_id, imported,
                                  sender_trust(parts_.settings));
  };
  // Only logged, because the keys are imported by now and the caller is still told which.
  if (auto done = co_await client::run_blocking(decrypt); !done)
    crypto_log().warn("events of {} could not be decrypted again: {}", room_id,
                      done.error().message());
  co_return imported;
}

boost::asio::awaitable<std::vector<std::string>> Encryption::decrypt_loaded_events(
    std::string room_id, std::vector<std::string> events) {
  auto self = shared_from_this();
  const auto trust = sender_trust(parts_.settings);
  // Used for two passes over the same `events`: the first also tells which sessions are missing,
  // the second runs only if some of them came from the backup. The `crypto::` is needed, as this
  // member hides the free function of the same name.
  auto decrypt = [&] { return crypto::decrypt_loaded_events(*machine_, room_id, events, trust); };
  auto missing = co_await client::run_blocking(decrypt);
  if (missing.empty())
    co_return events;
  auto imported = co_await fetch_backed_up_keys(room_id, std::move(missing));
  if (!imported.empty())
    co_await client::run_blocking(decrypt);
  co_return events;
}

// Sends no query of its own: once the users are tracked, the machine asks for their keys among its
// outgoing requests.
boost::asio::awaitable<Expected<Unit, Error>> Encryption::query_user_keys(
    std::vector<std::string> users) {
  auto self = shared_from_this();
  const std::string users_json = json(users).dump();
  auto track = [&] { return machine_->update_tracked_users(users_json); };
  if (auto tracked = co_await client::run_blocking(track); !tracked)
    co_return tracked;
  co_return co_await send_outgoing_requests();
}

// For callers that do not hold `requests_`; those that do call send_outgoing_locked.
boost::asio::awaitable<Expected<Unit, Error>> Encryption::send_outgoing_requests() {
  auto guard = co_await requests_.acquire();
  co_return co_await send_outgoing_locked();
}

// The caller holds `requests_`. Without it, two coroutines could read the same requests before
// either had marked them, and both would send them.
boost::asio::awaitable<Expected<Unit, Error>> Encryption::send_outgoing_locked() {
  // A response can make the machine ask for more (a keys upload after a query); the rounds end
  // when it asks for nothing or after a bound, so that a faulty exchange cannot loop forever.
  for (int round = 0; round < 8; ++round) {
    auto read = [this] { return parse(machine_->outgoing_requests()); };
    auto outgoing = co_await client::run_blocking(read);
    if (!outgoing)
      co_return unexpected(std::move(outgoing.error()));
    if (outgoing->empty())
      co_return Unit{};
    if (auto sent = co_await send_each(outgoing->dump()); !sent)
      co_return sent;
  }
  // Reaching the bound is no error: whatever the machine still asks for is read again at the next
  // call.
  co_return Unit{};
}

boost::asio::awaitable<Expected<Unit, Error>> Encryption::set_up_cross_signing() {
  auto guard = co_await requests_.acquire();
  auto bootstrap = [this] { return parse(machine_->bootstrap_cross_signing()); };
  auto requests = co_await client::run_blocking(bootstrap);
  if (!requests)
    co_return unexpected(std::move(requests.error()));
  if (auto sent = co_await send_each(requests->dump()); !sent)
    co_return sent;
  // An empty list means there was nothing to set up, so nothing is logged.
  if (!requests->empty())
    crypto_log().info("cross-signing set up for the account");
  co_return Unit{};
}

// Sends the requests one by one in the order given and stops at the first failure; those before it
// stay marked as sent.
boost::asio::awaitable<Expected<Unit, Error>> Encryption::send_each(
    const std::string& requests_json) {
  for (const auto& request : json::parse(requests_json)) {
    if (auto sent = co_await send_and_mark(request.dump()); !sent)
      co_return sent;
  }
  co_return Unit{};
}

// Sends one request and gives the server's answer to the machine under the request's id and kind,
// which is how the machine learns the outcome. A failed request is not marked.
boost::asio::awaitable<Expected<Unit, Error>> Encryption::send_and_mark(
    const std::string& request_json) {
  const json request = json::parse(request_json);
  auto answer = co_await send_crypto_request(*parts_.api, request);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  const std::string id = request.value("id", "");
  const std::string kind = request.value("kind", "");
  const std::string body = answer->dump();
  auto mark = [&]() -> Expected<Unit, Error> {
    auto marked = machine_->mark_request_as_sent(id, kind, body);
    // The answer to a keys query can change what is known of devices and identities, the account's
    // own included, so both are announced here for whichever caller sent it.
    if (marked && kind == "keys_query") {
      note_own_devices();
      state_changes_.set(state_changes_.get() + 1);
    }
    return marked;
  };
  co_return co_await client::run_blocking(mark);
}

// Prepares a room for encryption in a fixed order: know the members' devices, claim the sessions
// that are missing, then share the key over those sessions. The caller holds `requests_`
// throughout.
boost::asio::awaitable<Expected<Unit, Error>> Encryption::share_room_key(
    const std::string& room_id, const RoomKeyRecipients& recipients) {
  const std::string users = json(recipients.users).dump();
  // The members' devices must be known (a keys query for users not tracked yet) before
  // sessions can be claimed and the key shared.
  auto track = [&] { return machine_->update_tracked_users(users); };
  if (auto tracked = co_await client::run_blocking(track); !tracked)
    co_return tracked;
  if (auto sent = co_await send_outgoing_locked(); !sent)
    co_return sent;
  auto missing = [&] { return parse(machine_->missing_sessions(users)); };
  auto claim = co_await client::run_blocking(missing);
  if (!claim)
    co_return unexpected(std::move(claim.error()));
  // Null means that no session is missing and there is nothing to claim.
  if (!claim->is_null()) {
    if (auto claimed = co_await send_and_mark(claim->dump()); !claimed)
      co_return claimed;
  }
  json settings = {
      {"history_visibility", recipients.history_visibility},
      {"only_cross_signed", parts_.settings.room_key_recipients ==
                                client::EncryptionSettings::RoomKeyRecipients::identity_based}};
  // Rotation limits that were not given are left out of the settings instead of being sent as null
  // or 0.
  if (recipients.rotation_period_ms)
    settings["rotation_period_ms"] = *recipients.rotation_period_ms;
  if (recipients.rotation_period_msgs)
    settings["rotation_period_msgs"] = *recipients.rotation_period_msgs;
  const std::string settings_text = settings.dump();
  auto share = [&] { return parse(machine_->share_room_key(room_id, users, settings_text)); };
  auto shares = co_await client::run_blocking(share);
  if (!shares)
    co_return unexpected(std::move(shares.error()));
  co_return co_await send_each(shares->dump());
}

// The arguments are taken by value, since the caller's own may be gone once this coroutine has
// suspended.
boost::asio::awaitable<Expected<std::string, Error>> Encryption::encrypt_room_event(
    std::string room_id, RoomKeyRecipients recipients, std::string event_type,
    std::string content) {
  auto self = shared_from_this();
  {
    // Held for the sharing only; the encryption below sends nothing. Sharing has to come first,
    // because the machine refuses to encrypt for a room without a shared key.
    auto guard = co_await requests_.acquire();
    if (auto shared = co_await share_room_key(room_id, recipients); !shared)
      co_return unexpected(std::move(shared.error()));
  }
  auto encrypt = [&] { return machine_->encrypt_room_event(room_id, event_type, content); };
  co_return co_await client::run_blocking(encrypt);
}
#pragma GCC diagnostic pop

// Called from the blocking work that marks a keys query. If the devices cannot be read, the list
// known so far stays.
void Encryption::note_own_devices() {
  auto devices = machine_->own_devices();
  if (!devices)
    return;
  std::lock_guard lock(devices_mutex_);
  if (*devices == own_devices_)
    return;
  // The first filling is not announced as a change: from nothing to {A} is silent, from {A} to {A,
  // B} raises the counter, and an equal list returns above.
  const bool first = own_devices_.empty();
  own_devices_ = std::move(*devices);
  if (!first)
    own_device_changes_.set(own_device_changes_.get() + 1);
}

}  // namespace halvorsine::sdk::crypto
