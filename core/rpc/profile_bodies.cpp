/*
 * Runs the profile, presence, avatar, status, ignore and banner calls of a client, each as a
 * coroutine of the same shape. Every body first asks client->state(); if that fails, it ends
 * before any profile function runs, and all but the presence probe hand the error on. Otherwise it
 * awaits one function of the profile namespace on the state's client and adapts the outcome:
 * values go back as they come, while calls without a value answer NullResult. Nothing is kept here
 * between calls.
 */
#include "core/rpc/profile_bodies.hpp"

#include "core/client/client_state.hpp"
#include "core/profile/banner.hpp"
#include "core/profile/custom_status.hpp"
#include "core/profile/display_name.hpp"
#include "core/profile/ignored_users.hpp"
#include "core/profile/own_avatar.hpp"
#include "core/profile/presence_service.hpp"
#include "core/profile/user_profile.hpp"
#include "core/rpc/client_of.hpp"

namespace halvorsine::rpc {

using boost::asio::awaitable;

// Parameters are taken by value because the body can suspend: client and user_id then live in the
// coroutine frame until the awaited call ends, whereas references could dangle once the caller has
// moved on. The same holds for every body below.
awaitable<Expected<records::UserProfile, CoreError>> rpc_client_user_profile(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The pointer itself is passed here, not the dereferenced client that the presence and avatar
  // calls take. state is a local of the coroutine, so it outlives the await as well.
  co_return co_await profile::build_user_profile((*state)->client, user_id);
}

awaitable<Expected<records::UserProfile, CoreError>> rpc_client_own_profile(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return co_await profile::load_own_profile((*state)->client);
}

awaitable<Expected<std::optional<records::PresenceInfo>, CoreError>> rpc_client_presence(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // An empty optional is a success without a presence. A failed state() above is still an error,
  // not an empty optional.
  co_return co_await profile::fetch_presence(*(*state)->client, user_id);
}

awaitable<Expected<NullResult, CoreError>> rpc_client_set_presence(
    std::shared_ptr<HalvorClient> client, records::Presence presence,
    std::optional<std::string> status_msg) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto sent = co_await profile::send_own_presence(*(*state)->client, presence, status_msg);
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  co_return NullResult{};
}

awaitable<Expected<bool, CoreError>> rpc_client_presence_supported(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  // The probe answers a bool, so a failed state() counts as unsupported and its error is dropped;
  // a caller can't tell the two cases apart.
  if (!state)
    co_return false;
  co_return co_await profile::presence_supported(*(*state)->client);
}

awaitable<Expected<std::string, CoreError>> rpc_client_set_avatar(
    std::shared_ptr<HalvorClient> client, Blob data, std::string mime_type) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // data is moved because nothing here reads it afterwards, which lets the callee take over the
  // image bytes. mime_type stays in the frame.
  co_return co_await profile::set_own_avatar(*(*state)->client, std::move(data), mime_type);
}

awaitable<Expected<NullResult, CoreError>> rpc_client_remove_avatar(
    std::shared_ptr<HalvorClient> client) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto removed = co_await profile::remove_own_avatar(*(*state)->client);
  if (!removed)
    co_return unexpected(std::move(removed.error()));
  co_return NullResult{};
}

awaitable<Expected<NullResult, CoreError>> rpc_client_set_display_name(
    std::shared_ptr<HalvorClient> client, std::string name) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The inner await finishes before null_unless_failed is called, so the helper adapts a completed
  // outcome, not a pending one.
  co_return null_unless_failed(co_await profile::set_own_display_name(*(*state)->client, name));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_set_custom_status(
    std::shared_ptr<HalvorClient> client, std::string text, std::optional<double> expires_at,
    records::Presence presence) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return null_unless_failed(
      co_await profile::set_custom_status(*(*state)->client, text, expires_at, presence));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_clear_custom_status(
    std::shared_ptr<HalvorClient> client, records::Presence presence) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return null_unless_failed(co_await profile::clear_own_status(*(*state)->client, presence));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_ignore_user(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return null_unless_failed(co_await profile::ignore_user(*(*state)->client, user_id));
}

awaitable<Expected<NullResult, CoreError>> rpc_client_unignore_user(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return null_unless_failed(co_await profile::unignore_user(*(*state)->client, user_id));
}

awaitable<Expected<std::optional<std::string>, CoreError>> rpc_client_banner(
    std::shared_ptr<HalvorClient> client, std::string user_id) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // No banner is a success with an empty optional, which write_result turns into null.
  co_return co_await profile::fetch_banner(*(*state)->client, user_id);
}

awaitable<Expected<NullResult, CoreError>> rpc_client_set_banner(
    std::shared_ptr<HalvorClient> client, std::optional<Blob> data,
    std::optional<std::string> mime_type) {
  auto state = client->state();
  if (!state)
    co_return unexpected(std::move(state.error()));
  // A moved-from optional stays engaged, so data must not be tested after this line to learn
  // whether an image was given.
  auto done = co_await profile::set_own_banner(*(*state)->client, std::move(data), mime_type);
  if (!done)
    co_return unexpected(std::move(done.error()));
  co_return NullResult{};
}

}  // namespace halvorsine::rpc
