#include "apps/desktop/platform/linux/restore_head_start.hpp"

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

struct HeadStart {
  boost::asio::any_io_executor executor;
  client::RestoreNote note;
};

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

void on_entry(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<HeadStart> head_start(static_cast<HeadStart*>(data));
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_finish(result, &error);
  if (error)
    g_error_free(error);
  if (!secret)
    return;
  auto entry = nlohmann::json::parse(secret, nullptr, /*allow_exceptions=*/false);
  secret_password_free(secret);
  const bool filled = entry.is_object() && fill_secrets(head_start->note, entry);
  entry.clear();
  if (!filled)
    return;
  client::prepare_restore(head_start->executor, std::move(head_start->note.session),
                          std::move(head_start->note.store));
}

}  // namespace

void start_restore_head_start(boost::asio::any_io_executor executor) {
  auto note = client::read_restore_note();
  if (!note)
    return;
  const auto key = account_entry_key(note->session.user_id);
  secret_password_lookup(credential_schema(), nullptr, on_entry,
                         new HeadStart{std::move(executor), std::move(*note)}, "key", key.c_str(),
                         nullptr);
  client::startup_step("restore head start asked for its secrets");
}

}  // namespace halvorsine::desktop
