// The recovery operations of `Encryption`: secret storage written and opened through the
// account data, and the key backup set up and imported.

#include "sdk/crypto/recovery.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "sdk/api/account_data.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/crypto_log.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/crypto/key_backup.hpp"
#include "sdk/crypto/room_event_decryption.hpp"
#include "sdk/rooms/room_store.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::sdk::crypto {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// The account data types that `recover` fetches: the three cross-signing keys and the key of the
// backup, each stored encrypted under the secret storage key.
constexpr const char* kSecretNames[] = {"m.cross_signing.master", "m.cross_signing.self_signing",
                                        "m.cross_signing.user_signing", "m.megolm_backup.v1"};

// Wraps a failure that has its own text. `wrong_key` stays false, so the caller does not blame the
// text the user typed.
RecoveryFailure failure(Error error) {
  return {false, std::move(error)};
}

// Brings the two ways a bridge call can fail, an error or an unusable answer, into one
// `RecoveryFailure`. It is called inside the lambdas given to `run_blocking`, so the parsing
// happens there as well.
Expected<json, RecoveryFailure> parsed(Expected<std::string, Error> text) {
  if (!text)
    return unexpected(failure(std::move(text.error())));
  auto value = json::parse(*text, nullptr, false);
  if (!value.is_object())
    return unexpected(failure(Error::local("the encryption bridge answered malformed JSON")));
  return value;
}

}  // namespace

// Takes no lock itself: `enable_recovery` and `reset_recovery_key` hold the recovery turn while
// they call it, so two new keys are not written across each other. The recovery key is answered
// only after every write succeeded.
awaitable<Expected<std::string, RecoveryFailure>> Encryption::store_new_recovery_key() {
  auto user = ids::parse_user_id(user_id_);
  if (!user)
    co_return unexpected(failure(Error::local("invalid user id: " + user.error())));
  auto make = [this] { return parsed(machine_->recovery(R"({"op":"new_key"})")); };
  auto made = co_await client::run_blocking(make);
  if (!made)
    co_return unexpected(std::move(made.error()));
  const std::string key_id = (*made)["key_id"].get<std::string>();
  // The key's description and the sealed secrets first, the default key last: a failure on
  // the way leaves the old default key with its secrets in place.
  std::vector<std::pair<std::string, json>> writes;
  // With key id `abc` the order is `m.secret_storage.key.abc`, then the sealed secrets, then the
  // default key holding `{"key":"abc"}`.
  writes.emplace_back("m.secret_storage.key." + key_id, (*made)["key_content"]);
  for (auto& [name, content] : (*made)["secrets"].items())
    writes.emplace_back(name, content);
  writes.emplace_back("m.secret_storage.default_key", json{{"key", key_id}});
  // Each write is awaited before the next starts, so the order of the list is also the order on
  // the server, and the first failure keeps the later entries from being sent.
  for (auto& [type, content] : writes) {
    auto written = co_await api::set_account_data(*parts_.api, *user, type, std::move(content));
    if (!written)
      co_return unexpected(failure(std::move(written.error())));
  }
  state_changes_.set(state_changes_.get() + 1);
  co_return (*made)["recovery_key"].get<std::string>();
}

// Gets the backup running and filled first, then writes a new recovery key. `self` keeps the
// object alive while the coroutine is suspended, and being declared before the guard it is also
// released after it.
awaitable<Expected<std::string, RecoveryFailure>> Encryption::enable_recovery() {
  auto self = shared_from_this();
  auto one_at_a_time = co_await recovery_.acquire();
  {
    // The request lock covers only the backup traffic and is released at the end of this block,
    // before the account data is written. It is taken after the recovery turn, as in `recover`;
    // taking the two in opposite orders could leave two tasks waiting for each other.
    auto guard = co_await requests_.acquire();
    auto backing_up = co_await set_up_key_backup(*parts_.api, *machine_, true);
    if (!backing_up)
      co_return unexpected(failure(std::move(backing_up.error())));
    // As `create` is set, a missing backup would have been made and answered with true. False
    // therefore means that the server holds a backup which the machine did not resume.
    if (!*backing_up)
      co_return unexpected(failure(Error::local(kBackupExistsText)));
    backs_up_.store(true);
    backup_set_up_.store(true);
    // The room keys held here reach the backup before the key is handed out.
    auto uploaded = co_await upload_room_keys(*parts_.api, *machine_);
    if (!uploaded)
      co_return unexpected(failure(std::move(uploaded.error())));
  }
  co_return co_await store_new_recovery_key();
}

awaitable<Expected<std::string, RecoveryFailure>> Encryption::reset_recovery_key() {
  auto self = shared_from_this();
  auto one_at_a_time = co_await recovery_.acquire();
  co_return co_await store_new_recovery_key();
}

awaitable<Expected<Unit, RecoveryFailure>> Encryption::recover(std::string input) {
  auto self = shared_from_this();
  auto one_at_a_time = co_await recovery_.acquire();
  auto user = ids::parse_user_id(user_id_);
  if (!user)
    co_return unexpected(failure(Error::local("invalid user id: " + user.error())));
  const auto& api = *parts_.api;
  auto default_key = co_await api::fetch_account_data(api, *user, "m.secret_storage.default_key");
  if (!default_key)
    co_return unexpected(failure(std::move(default_key.error())));
  // The outer value is empty when the account data does not exist. That case, content that is not
  // an object and an object without `key` all give an empty id and end in the same failure.
  const std::string key_id =
      *default_key && (*default_key)->is_object() ? (*default_key)->value("key", "") : "";
  if (key_id.empty())
    co_return unexpected(failure(Error::local(kNoSecretStorageText)));
  auto description = co_await api::fetch_account_data(api, *user, "m.secret_storage.key." + key_id);
  if (!description)
    co_return unexpected(failure(std::move(description.error())));
  if (!*description)
    co_return unexpected(failure(Error::local(kNoSecretStorageText)));
  json secrets = json::object();
  for (const char* name : kSecretNames) {
    auto secret = co_await api::fetch_account_data(api, *user, name);
    if (!secret)
      co_return unexpected(failure(std::move(secret.error())));
    // A secret the account does not have is passed on as null under its name, so the command
    // always lists all four and an absent one does not end the recovery.
    secrets[name] = *secret ? **secret : json();
  }
  json backup_info;
  {
    auto current = co_await api.get(api::ApiPath("/_matrix/client/v3/room_keys/version"));
    // Having no backup is no failure: `backup_info` then stays null and is handed to the machine
    // like that. Other errors end the recovery before anything is opened.
    if (!current && !not_found(current.error()))
      co_return unexpected(failure(std::move(current.error())));
    if (current)
      backup_info = std::move(*current);
  }
  const std::string command = json{
      {"op", "open"},
      {"input", std::move(input)},
      {"key_id", key_id},
      {"key_content", **description},
      {"secrets", std::move(secrets)},
      {"backup_info",
       backup_info}}.dump();
  auto open = [&] { return parsed(machine_->recovery(command)); };
  auto opened = co_await client::run_blocking(open);
  if (!opened)
    co_return unexpected(std::move(opened.error()));
  // The only failure here with `wrong_key` set; its text is the default one of `RecoveryFailure`.
  if (opened->value("wrong_key", false))
    co_return unexpected(RecoveryFailure{true});

  // The steps above only read from the server and open the secrets, so the request lock is taken
  // just now. It is held to the end, through sending, resuming and importing.
  auto guard = co_await requests_.acquire();
  if (auto signed_here = co_await send_each((*opened)["requests"].dump()); !signed_here)
    co_return unexpected(failure(std::move(signed_here.error())));
  // Without a version in the answer, the backup part is skipped and the recovery still succeeds.
  if ((*opened)["backup_version"].is_string()) {
    const std::string version = (*opened)["backup_version"].get<std::string>();
    const std::string info = backup_info.dump();
    auto resume = [&] { return machine_->resume_backup(info); };
    auto resumed = co_await client::run_blocking(resume);
    machine_->note_backup_on_server(true);
    // A failed resume does not end the recovery. It is kept as not backing up, and the keys are
    // still fetched and imported.
    backs_up_.store(resumed && *resumed);
    backup_set_up_.store(true);
    // The whole backup, so that history sent before this device existed reads at once.
    auto keys = co_await api.get(
        api::ApiPath("/_matrix/client/v3/room_keys/keys").query("version", version));
    if (!keys)
      co_return unexpected(failure(std::move(keys.error())));
    const std::string import_command = json{{"op", "import_backup"}, {"keys", *keys}}.dump();
    auto import = [&] { return parsed(machine_->recovery(import_command)); };
    auto imported = co_await client::run_blocking(import);
    if (!imported)
      co_return unexpected(std::move(imported.error()));
    // Grouped by room so that each room's events are gone through once. Sessions `s1` and `s2` of
    // room `A` and `s3` of room `B` make two passes, the first looking for both `s1` and `s2`.
    std::map<std::string, std::set<std::string>> sessions;
    for (const auto& key : (*imported)["imported"])
      sessions[key.value("room_id", "")].insert(key.value("session_id", ""));
    auto rooms = parts_.rooms;
    auto decrypt = [&] {
      // The room store is held weakly and may be gone by now. Then there are no cached events to
      // update, and the imported keys remain with the machine.
      auto store = rooms.lock();
      if (!store)
        return Unit{};
      for (const auto& [room_id, room_sessions] : sessions)
        if (auto done = decrypt_waiting_events(*machine_, *store, room_id, room_sessions,
                                               decryption_trust());
            !done)
          crypto_log().warn("events of {} could not be decrypted again: {}", room_id,
                            done.error().message());
      return Unit{};
    };
    co_await client::run_blocking(decrypt);
  }
  state_changes_.set(state_changes_.get() + 1);
  co_return Unit{};
}

// Only asks the server: unlike `set_up_key_backup`, it does not tell the machine what it found and
// changes no flag.
awaitable<Expected<bool, Error>> Encryption::key_backup_exists_on_server() {
  auto current = co_await parts_.api->get(api::ApiPath("/_matrix/client/v3/room_keys/version"));
  if (!current && not_found(current.error()))
    co_return false;
  if (!current)
    co_return unexpected(std::move(current.error()));
  co_return true;
}

}  // namespace halvorsine::sdk::crypto
