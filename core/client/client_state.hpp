#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/client/email_submit_urls.hpp"
#include "core/client/notification_settings_slot.hpp"
#include "core/client/room_services_slot.hpp"
#include "core/client/sync_service_slot.hpp"
#include "core/records/session.hpp"
#include "core/rpc/core_error.hpp"
#include "core/trust/pending_identity_reset.hpp"
#include "sdk/auth/session_tokens.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"
#include "sdk/media/media_cache.hpp"
#include "sdk/send_queue/client_send_queue.hpp"

namespace halvorsine::client {

// The tokens the client is handed when it asks to reload its session: filled by restore and by
// adopting a newer session from another window. Shared with the client's reload callback, so it
// lives apart from the state. Its lock is held only for the read or the swap.
class SessionTokensCell {
 public:
  SessionTokensCell() = default;
  explicit SessionTokensCell(sdk::auth::SessionTokens tokens) : tokens_(std::move(tokens)) {}

  std::optional<sdk::auth::SessionTokens> get() const;
  void set(sdk::auth::SessionTokens tokens);

 private:
  mutable std::mutex mutex_;
  std::optional<sdk::auth::SessionTokens> tokens_;
};

// The state behind one live `HalvorClient`: the account's client and what belongs to it.
// Shared by the object registry and every task that works for the account.
struct ClientState {
  const std::shared_ptr<sdk::client::Client> client;
  const std::shared_ptr<SessionTokensCell> session_tokens;
  // Brought back by `restore` rather than signed in afresh.
  const bool restored = false;
  const std::shared_ptr<SyncServiceSlot> sync_service = std::make_shared<SyncServiceSlot>();
  const std::shared_ptr<RoomServicesSlot> room_services = std::make_shared<RoomServicesSlot>();
  // The account's outgoing events; none for a client without a store. Started with the state,
  // so that what was queued before a restart goes out.
  const std::shared_ptr<sdk::send_queue::SendQueue> send_queue =
      sdk::send_queue::start_client_send_queue(client);
  // The media downloaded lately, kept in memory only.
  const std::shared_ptr<sdk::media::MediaCache> media_cache =
      std::make_shared<sdk::media::MediaCache>();
  // The account's push-rule handle, built on first use.
  const std::shared_ptr<NotificationSettingsSlot> notification_settings_slot =
      std::make_shared<NotificationSettingsSlot>();
  // The submit addresses of the e-mail validations this client asked for.
  const std::shared_ptr<EmailSubmitUrls> email_submit_urls = std::make_shared<EmailSubmitUrls>();
  // The cancel signal of the identity reset that may be waiting for the user.
  const std::shared_ptr<trust::PendingIdentityReset> pending_identity_reset =
      std::make_shared<trust::PendingIdentityReset>();
};

// The state of a freshly signed-in client: an empty token cell, not restored.
std::shared_ptr<ClientState> new_client_state(std::shared_ptr<sdk::client::Client> client);

// The session the client holds now (renewed tokens included); `notSignedIn` without one.
Expected<records::Session, rpc::CoreError> session_of(const ClientState& state);

// The signed-in user id; none when the client holds no session.
std::optional<std::string> own_user_id(const ClientState& state);

}  // namespace halvorsine::client
