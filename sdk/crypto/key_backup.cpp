/*
 * Carries key backup traffic between the crypto machine and the homeserver: it finds or creates
 * the server's current backup, sends room keys into it and fetches them back. Calls into the
 * machine go through `run_blocking`, while the HTTP calls are awaited directly. Both
 * `set_up_key_backup` and `replace_key_backup` rely on `create_backup` when a new version is
 * needed. No state is kept here: the machine knows which backup is active and which keys went up,
 * so it has to be told what the server answered.
 */
#include "sdk/crypto/key_backup.hpp"

#include <nlohmann/json.hpp>

#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/crypto_log.hpp"
#include "sdk/crypto/outgoing_request.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::sdk::crypto {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// At most this many batches of room keys per upload; the rest waits for the next turn.
constexpr int kUploadBatches = 20;

// The backup keys were sent to is no longer the server's current one.
bool backup_is_gone(const Error& error) {
  // A failure that carries no Matrix error says nothing about the backup, so it counts as an
  // ordinary error and backing up is not switched off.
  const auto* matrix = error.matrix_error();
  return matrix &&
         (matrix->errcode == "M_WRONG_ROOM_KEYS_VERSION" || matrix->errcode == "M_NOT_FOUND");
}

api::ApiPath version_path() {
  return api::ApiPath("/_matrix/client/v3/room_keys/version");
}

// The machine makes the description, the server names the version, and only then is the backup
// activated under that name, so a version the server did not confirm is never activated. Success
// always answers true, which lets `set_up_key_backup` pass the result on as its own.
awaitable<Expected<bool, Error>> create_backup(const api::ApiClient& api,
                                               const CryptoBridge& machine) {
  auto make = [&] { return machine.new_backup_version(); };
  auto body = co_await client::run_blocking(make);
  if (!body)
    co_return unexpected(std::move(body.error()));
  auto parsed = json::parse(*body, nullptr, false);
  if (!parsed.is_object())
    co_return unexpected(Error::local("the encryption bridge answered malformed JSON"));
  auto created = co_await api.post(version_path(), std::move(parsed));
  if (!created)
    co_return unexpected(std::move(created.error()));
  const auto version = created->find("version");
  if (version == created->end() || !version->is_string())
    co_return unexpected(Error::local("the server answered no backup version"));
  const std::string name = version->get<std::string>();
  auto activate = [&] { return machine.activate_backup(name); };
  if (auto activated = co_await client::run_blocking(activate); !activated)
    co_return unexpected(std::move(activated.error()));
  machine.note_backup_on_server(true);
  crypto_log().info("key backup version {} created", name);
  co_return true;
}

}  // namespace

bool not_found(const Error& error) {
  const auto* matrix = error.matrix_error();
  return matrix && matrix->errcode == "M_NOT_FOUND";
}

awaitable<Expected<bool, Error>> set_up_key_backup(const api::ApiClient& api,
                                                   const CryptoBridge& machine, bool create) {
  auto current = co_await api.get(version_path());
  // Only M_NOT_FOUND counts as having no backup. Other failures return further down without
  // telling the machine anything, since a passing network error must not lead to a second backup
  // being made.
  if (!current && not_found(current.error())) {
    machine.note_backup_on_server(false);
    if (!create)
      co_return false;
    co_return co_await create_backup(api, machine);
  }
  if (!current)
    co_return unexpected(std::move(current.error()));
  machine.note_backup_on_server(true);
  const std::string info = current->dump();
  // An existing backup is not replaced here, even with `create` set. The answer is whatever
  // `resume_backup` gives, so false means the machine did not take this backup up.
  auto resume = [&] { return machine.resume_backup(info); };
  co_return co_await client::run_blocking(resume);
}

awaitable<Expected<Unit, Error>> replace_key_backup(const api::ApiClient& api,
                                                    const CryptoBridge& machine) {
  // Disabling comes first, so that the old backup is no longer in use when the new one is made. If
  // the creation then fails, backing up stays off.
  auto disable = [&] { return machine.disable_backup(); };
  if (auto disabled = co_await client::run_blocking(disable); !disabled)
    co_return unexpected(std::move(disabled.error()));
  auto created = co_await create_backup(api, machine);
  if (!created)
    co_return unexpected(std::move(created.error()));
  co_return Unit{};
}

awaitable<Expected<bool, Error>> upload_room_keys(const api::ApiClient& api,
                                                  const CryptoBridge& machine) {
  for (int batch = 0; batch < kUploadBatches; ++batch) {
    auto read = [&] { return machine.backup_request(); };
    auto text = co_await client::run_blocking(read);
    if (!text)
      co_return unexpected(std::move(text.error()));
    const auto request = json::parse(*text, nullptr, false);
    // JSON null means that nothing is left to upload. Text that does not parse gives a discarded
    // value, which is neither null nor an object, so it ends in the error below and not as a
    // finished upload.
    if (request.is_null())
      co_return true;
    if (!request.is_object())
      co_return unexpected(Error::local("the encryption bridge answered malformed JSON"));
    auto answer = co_await send_crypto_request(api, request);
    if (!answer && backup_is_gone(answer.error())) {
      auto disable = [&] { return machine.disable_backup(); };
      if (auto disabled = co_await client::run_blocking(disable); !disabled)
        co_return unexpected(std::move(disabled.error()));
      co_return false;
    }
    if (!answer)
      co_return unexpected(std::move(answer.error()));
    const std::string id = request.value("id", "");
    const std::string body = answer->dump();
    // The batch is marked only after the server took it, so a failed send leaves its keys unmarked
    // and still due for upload.
    auto mark = [&] { return machine.mark_request_as_sent(id, "keys_backup", body); };
    if (auto marked = co_await client::run_blocking(mark); !marked)
      co_return unexpected(std::move(marked.error()));
  }
  // Reached once 20 batches have gone up. Keys still left wait for a later call, and the answer is
  // the same true as when none are left.
  co_return true;
}

// `room_id` and `sessions` are taken by value because the coroutine uses them after it suspends;
// `api` and `machine` are references and must outlive it.
awaitable<Expected<std::set<std::string>, Error>> download_room_keys(
    const api::ApiClient& api, const CryptoBridge& machine, std::string room_id,
    std::set<std::string> sessions) {
  std::set<std::string> imported;
  auto read = [&] { return machine.backup_download_version(); };
  auto version = co_await client::run_blocking(read);
  if (!version)
    co_return unexpected(std::move(version.error()));
  if (version->empty())
    co_return imported;
  for (const auto& session : sessions) {
    auto path = api::ApiPath("/_matrix/client/v3/room_keys/keys")
                    .segment(room_id)
                    .segment(session)
                    .query("version", *version);
    auto data = co_await api.get(std::move(path));
    if (!data && not_found(data.error()))
      continue;
    // Unlike a missing session, any other failure stops the whole download, and the sessions
    // imported before it are not reported.
    if (!data)
      co_return unexpected(std::move(data.error()));
    const std::string text = data->dump();
    auto import = [&] { return machine.import_backed_up_key(room_id, session, text); };
    auto taken = co_await client::run_blocking(import);
    if (!taken) {
      // A key the backup's key cannot open is left out; the others go on.
      crypto_log().warn("a backed up room key of {} cannot be imported: {}", room_id,
                        taken.error().message());
      continue;
    }
    if (*taken)
      imported.insert(session);
  }
  co_return imported;
}

}  // namespace halvorsine::sdk::crypto
