#include "apps/desktop/platform/linux/restore_head_start.hpp"

#include <boost/asio/post.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "apps/desktop/platform/linux/credential_schema.hpp"
#include "core/client/prepared_restore.hpp"
#include "core/client/restore_note.hpp"
#include "core/client/startup_trace.hpp"

namespace halvorsine::desktop {
namespace {

// The page's credential entry of an account: its tokens and store passphrase, as JSON.
std::string account_entry_key(const std::string& user_id) {
  return "account:" + user_id;
}

// Completes the note with the entry's secrets; none when the entry lacks what the note needs.
bool fill_secrets(client::RestoreNote& note, const nlohmann::json& entry) {
  const auto access_token = entry.find("accessToken");
  const auto passphrase = entry.find("passphrase");
  if (access_token == entry.end() || !access_token->is_string() || passphrase == entry.end() ||
      !passphrase->is_string()) {
    return false;
  }
  note.session.access_token = access_token->get<std::string>();
  if (const auto refresh = entry.find("refreshToken");
      refresh != entry.end() && refresh->is_string())
    note.session.refresh_token = refresh->get<std::string>();
  // The page gives no passphrase for an empty one: the note says which it was.
  if (note.store.passphrase || !passphrase->get<std::string>().empty())
    note.store.passphrase = passphrase->get<std::string>();
  return true;
}

// Looks the account's entry up and starts the restore. Runs on a core thread, so that the
// Secret Service's answer does not wait for the main loop, busy making the web context.
void look_up_and_restore(boost::asio::any_io_executor executor, client::RestoreNote note) {
  const auto key = account_entry_key(note.session.user_id);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(credential_schema(), nullptr, &error, "key",
                                              key.c_str(), nullptr);
  if (error)
    g_error_free(error);
  if (!secret)
    return;
  auto entry = nlohmann::json::parse(secret, nullptr, /*allow_exceptions=*/false);
  secret_password_free(secret);
  const bool filled = entry.is_object() && fill_secrets(note, entry);
  entry.clear();
  if (!filled)
    return;
  client::prepare_restore(std::move(executor), std::move(note.session), std::move(note.store));
}

}  // namespace

void start_restore_head_start(boost::asio::any_io_executor executor) {
  auto note = client::read_restore_note();
  if (!note)
    return;
  client::startup_step("restore head start asked for its secrets");
  boost::asio::post(executor, [executor, note = std::move(*note)]() mutable {
    look_up_and_restore(executor, std::move(note));
  });
}

}  // namespace halvorsine::desktop
