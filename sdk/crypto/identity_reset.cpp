// The identity reset of `Encryption`: a new cross-signing identity made by the machine, its
// upload guarded by the server's re-authentication, and the key backup replaced once the server
// took the new keys.

#include "sdk/crypto/identity_reset.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "sdk/api/uia_challenge.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/crypto_log.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/crypto/key_backup.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::sdk::crypto {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

Expected<json, Error> parsed_object(Expected<std::string, Error> text) {
  if (!text)
    return unexpected(std::move(text.error()));
  auto value = json::parse(*text, nullptr, false);
  if (!value.is_object())
    return unexpected(Error::local("the encryption bridge answered malformed JSON"));
  return value;
}

// Whether the server is still waiting for the user rather than refusing what was sent: a
// challenge without an error code names no failed stage.
bool still_waiting(const Error& error, bool awaiting_approval) {
  if (!api::uia_challenge(error))
    return false;
  return awaiting_approval || error.matrix_error() == nullptr;
}

}  // namespace

awaitable<Expected<std::unique_ptr<IdentityReset>, RecoveryFailure>>
Encryption::start_identity_reset() {
  auto self = shared_from_this();
  auto one_at_a_time = co_await recovery_.acquire();
  auto guard = co_await requests_.acquire();
  auto start = [this] { return parsed_object(machine_->recovery(R"({"op":"reset_identity"})")); };
  auto started = co_await client::run_blocking(start);
  if (!started)
    co_return unexpected(RecoveryFailure{false, std::move(started.error())});
  std::string signing_keys;
  std::string signatures;
  for (const auto& request : (*started)["requests"]) {
    const std::string kind = request.value("kind", "");
    if (kind == "signing_keys_upload") {
      signing_keys = request.dump();
    } else if (kind == "signature_upload") {
      signatures = request.dump();
    } else if (auto sent = co_await send_and_mark(request.dump()); !sent) {
      // Device keys this device never published: the identity cannot sign what is not there.
      auto abandon = [this] { return machine_->recovery(R"({"op":"abandon_identity"})"); };
      co_await client::run_blocking(abandon);
      co_return unexpected(RecoveryFailure{false, std::move(sent.error())});
    }
  }
  co_return std::make_unique<IdentityReset>(self, std::move(one_at_a_time), std::move(signing_keys),
                                            std::move(signatures));
}

IdentityReset::IdentityReset(std::shared_ptr<Encryption> encryption,
                             RequestLock::Guard one_at_a_time, std::string signing_keys_request,
                             std::string signatures_request)
    : encryption_(std::move(encryption)),
      one_at_a_time_(std::move(one_at_a_time)),
      signing_keys_request_(std::move(signing_keys_request)),
      signatures_request_(std::move(signatures_request)) {}

IdentityReset::~IdentityReset() {
  if (accepted_)
    return;
  // Local work only (the crypto store), short enough for the thread that lets the reset go.
  if (auto abandoned = encryption_->machine_->recovery(R"({"op":"abandon_identity"})"); !abandoned)
    crypto_log().warn("the identity held before the reset cannot be restored: {}",
                      abandoned.error().message());
  encryption_->state_changes_.set(encryption_->state_changes_.get() + 1);
}

awaitable<Expected<Unit, Error>> IdentityReset::upload(std::optional<api::UiaAuthData> auth) {
  if (accepted_)
    co_return Unit{};
  {
    auto guard = co_await encryption_->requests_.acquire();
    json request = json::parse(signing_keys_request_);
    if (auth)
      request["body"]["auth"] = auth->as_json();
    auto answer = co_await send_crypto_request(*encryption_->parts_.api, request);
    if (!answer)
      co_return unexpected(std::move(answer.error()));
    accepted_ = true;
    const std::string body = answer->dump();
    auto mark = [&] {
      return encryption_->machine_->mark_request_as_sent("cross-signing", "signing_keys_upload",
                                                         body);
    };
    if (auto marked = co_await client::run_blocking(mark); !marked)
      crypto_log().warn("the new identity's upload cannot be noted: {}", marked.error().message());
    auto keep = [&] { return encryption_->machine_->recovery(R"({"op":"keep_identity"})"); };
    co_await client::run_blocking(keep);
    crypto_log().info("a new cross-signing identity replaced the account's");
  }
  co_await publish_the_rest();
  co_return Unit{};
}

awaitable<void> IdentityReset::publish_the_rest() {
  auto& encryption = *encryption_;
  auto guard = co_await encryption.requests_.acquire();
  if (!signatures_request_.empty()) {
    if (auto sent = co_await encryption.send_and_mark(signatures_request_); !sent)
      crypto_log().warn("the new identity's signatures cannot be uploaded: {}",
                        sent.error().message());
  }
  // The backup's key may have been in the old secret storage or on the devices that trusted
  // the old identity: a new backup under a new key takes its place.
  const auto& api = *encryption.parts_.api;
  auto exists = co_await encryption.key_backup_exists_on_server();
  if (exists && (*exists || encryption.parts_.settings.auto_enable_backups)) {
    auto replaced = co_await replace_key_backup(api, *encryption.machine_);
    if (!replaced) {
      crypto_log().warn("the key backup cannot be replaced: {}", replaced.error().message());
    } else {
      encryption.backs_up_.store(true);
      encryption.backup_set_up_.store(true);
      if (auto uploaded = co_await upload_room_keys(api, *encryption.machine_); !uploaded)
        crypto_log().warn("room keys could not be backed up: {}", uploaded.error().message());
    }
  }
  encryption.state_changes_.set(encryption.state_changes_.get() + 1);
}

awaitable<Expected<Unit, Error>> IdentityReset::upload_until_accepted(
    std::optional<api::UiaAuthData> auth, bool awaiting_approval) {
  const auto deadline = std::chrono::steady_clock::now() + kIdentityUploadBound;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    auto sent = co_await upload(auth);
    if (sent || !still_waiting(sent.error(), awaiting_approval))
      co_return sent;
    if (std::chrono::steady_clock::now() + kIdentityUploadRetry > deadline) {
      crypto_log().warn("Timed out waiting for keys/device_signing/upload to succeed.");
      co_return unexpected(Error::local(kIdentityUploadTimedOut));
    }
    timer.expires_after(kIdentityUploadRetry);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
}

}  // namespace halvorsine::sdk::crypto
