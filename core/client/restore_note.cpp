/*
 * Keeps a single note of the last restored account as a JSON file in the data directory. Writing
 * fills a second file and renames it over the note, so a reader finds the old note or the new one,
 * not half of one. Reading answers none for a file that is absent, damaged or points to a store
 * directory that is gone. Neither direction reports why it failed.
 */
#include "core/client/restore_note.hpp"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/client/client_environment.hpp"
#include "sdk/store/private_files.hpp"
#include "sdk/store/store_location.hpp"

namespace halvorsine::client {
namespace {

constexpr const char* kNoteFileName = "last-restore.json";

// Tokens and passphrase are left out; of the passphrase only its presence is recorded.
nlohmann::json note_json(const records::Session& session, const records::StoreConfig& store) {
  nlohmann::json note = {{"homeserverUrl", session.homeserver_url},
                         {"userId", session.user_id},
                         {"deviceId", session.device_id},
                         {"location", store.location},
                         {"hasPassphrase", store.passphrase.has_value()},
                         {"excludeInsecureDevices", store.exclude_insecure_devices}};
  // The key is absent for other sessions, and note_from tests for it before reading.
  if (session.oauth_client_id)
    note["oauthClientId"] = *session.oauth_client_id;
  return note;
}

// Throws a JSON exception on a missing key or a wrong type, which read_restore_note turns into
// none.
std::optional<RestoreNote> note_from(const nlohmann::json& json) {
  RestoreNote note;
  note.session.homeserver_url = json.at("homeserverUrl").get<std::string>();
  note.session.user_id = json.at("userId").get<std::string>();
  note.session.device_id = json.at("deviceId").get<std::string>();
  if (json.contains("oauthClientId"))
    note.session.oauth_client_id = json.at("oauthClientId").get<std::string>();
  note.store.location = json.at("location").get<std::string>();
  // An empty string marks a store that has a passphrase, to be filled in by the caller; none means
  // the store has no passphrase.
  if (json.at("hasPassphrase").get<bool>())
    note.store.passphrase = std::string();
  note.store.exclude_insecure_devices = json.at("excludeInsecureDevices").get<bool>();
  // The location is text from a file and is joined to the data directory afterwards, so it is
  // checked before anyone uses it.
  if (note.session.user_id.empty() || !sdk::store::check_store_location(note.store.location))
    return std::nullopt;
  return note;
}

}  // namespace

std::filesystem::path restore_note_path() {
  return data_directory() / kNoteFileName;
}

void write_restore_note(const records::Session& session, const records::StoreConfig& store) {
  const auto path = restore_note_path();
  auto next = path;
  // Gives "last-restore.json.next" in the same directory, which lets the rename replace the note
  // in one step.
  next += ".next";
  std::error_code error;
  // Clears what an interrupted write may have left; a file that is not there is no error.
  std::filesystem::remove(next, error);
  // Made private while still empty, so the account's details are not written to a file others can
  // read. Opening it with trunc keeps its permissions.
  if (!sdk::store::make_private_file(next))
    return;
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out << note_json(session, store).dump();
    // A failed write, such as on a full disk, returns before the rename and leaves the earlier
    // note in place. The block closes the stream before the file is renamed.
    if (!out.flush())
      return;
  }
  std::filesystem::rename(next, path, error);
}

std::optional<RestoreNote> read_restore_note() {
  std::ifstream in(restore_note_path(), std::ios::binary);
  if (!in)
    return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without exceptions, bad text gives a discarded value, which is no object and so fails the next
  // test.
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object())
    return std::nullopt;
  std::optional<RestoreNote> note;
  try {
    note = note_from(json);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  // A store deleted since (its account signed out) is never made afresh by a head start.
  std::error_code error;
  // A failed lookup also counts as no directory, since the error_code overload then answers false.
  if (note && !std::filesystem::is_directory(data_directory() / note->store.location, error))
    return std::nullopt;
  return note;
}

void remove_restore_note() {
  std::error_code error;
  std::filesystem::remove(restore_note_path(), error);
}

}  // namespace halvorsine::client
