/*
 * Carries calls from C++ to the Rust encryption machine through cxx and brings the answers back as
 * owned C++ values. `open` prepares the folder, picks the form of the secret and builds the
 * machine, which `Impl` then owns; the methods borrow their arguments as Rust strings and forward
 * them. Fallible calls run inside `guarded`, directly or through `text_of`, so a Rust error
 * arrives as an `Expected` rather than an exception. The attachment functions at the end use the
 * same guard but need no machine.
 */
#include "sdk/crypto/crypto_bridge.hpp"

#include <variant>

#include "halvorsine_crypto_bridge/src/lib.rs.h"
#include "rust/cxx.h"
#include "sdk/store/private_files.hpp"

namespace halvorsine::sdk::crypto {
namespace {

namespace ffi = halvorsine::sdk::crypto::bridge;

// The database the crypto store keeps in its folder.
constexpr const char* kCryptoDatabaseFileName = "matrix-sdk-crypto.sqlite3";

// The crypto store's folder 0700 and its files 0600, like the state store's. The folder is made
// (or narrowed) and the database created private before the store opens: SQLite gives the
// -wal, -shm and -journal files it makes later the database file's mode, so they start private
// too, whatever the umask.
Expected<Unit, Error> make_crypto_store_private(const std::filesystem::path& directory) {
  if (auto made = store::make_private_directory(directory); !made)
    return made;
  return store::make_private_file(directory / kCryptoDatabaseFileName);
}

// Borrows the text without copying it, so the view must outlive the bridge call. The text must be
// UTF-8: cxx checks this and throws std::invalid_argument, not `rust::Error`, when it is not.
rust::Str str(std::string_view text) {
  return rust::Str(text.data(), text.size());
}

// Runs one bridge call, turning the exception cxx throws for a Rust error into an error value.
template <class Call>
auto guarded(Call&& call) -> Expected<decltype(call()), Error> {
  try {
    return call();
  } catch (const rust::Error& error) {
    // Only `rust::Error` becomes a value; other exceptions, such as std::bad_alloc, pass on to the
    // caller.
    return unexpected(Error::local(error.what()));
  }
}

template <class Call>
Expected<std::string, Error> text_of(Call&& call) {
  // The Rust string is copied to a std::string inside the guard, so the answer owns its bytes and
  // has no tie to Rust memory.
  auto answered = guarded([&] { return std::string(call()); });
  return answered;
}

}  // namespace

// Keeps the generated bridge types out of the public header. The box owns the Rust machine and
// drops it when the `Impl` is destroyed.
struct CryptoBridge::Impl {
  rust::Box<ffi::Machine> machine;
};

CryptoBridge::CryptoBridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete `Impl` to delete it.
CryptoBridge::~CryptoBridge() = default;

Expected<std::unique_ptr<CryptoBridge>, Error> CryptoBridge::open(
    const std::filesystem::path& directory, std::string_view user_id, std::string_view device_id,
    const std::optional<store::StoreSecret>& secret) {
  // Three cases reach Rust through these variables. A raw key fills `key` and leaves the flag
  // false; a passphrase sets the flag and leaves `key` empty; no secret leaves both unset. The
  // flag lets an empty passphrase be told from none at all.
  rust::Slice<const std::uint8_t> key;
  bool passphrase_given = false;
  std::string_view passphrase;
  if (secret) {
    if (const auto* raw = std::get_if<store::StoreKey>(&*secret)) {
      // The slice only points at the key's bytes, so they must stay in place until `open_machine`
      // has returned.
      key = rust::Slice<const std::uint8_t>(raw->bytes().data(), raw->bytes().size());
    } else {
      passphrase_given = true;
      passphrase = std::get<store::StorePassphrase>(*secret).text();
    }
  }
  if (auto made = make_crypto_store_private(directory); !made)
    return unexpected(std::move(made.error()));
  // Named so that the path's text lives through the call below, as `str` only borrows it.
  const std::string dir = directory.string();
  auto opened = guarded([&] {
    return ffi::open_machine(str(dir), str(user_id), str(device_id), key, passphrase_given,
                             str(passphrase));
  });
  if (!opened)
    return unexpected(std::move(opened.error()));
  // Whatever the store made beside its database while opening is narrowed too.
  if (auto made = store::make_private_directory(directory); !made)
    return unexpected(std::move(made.error()));
  // The constructor is private, so std::make_unique cannot call it and the object is made with
  // plain new.
  return std::unique_ptr<CryptoBridge>(
      new CryptoBridge(std::make_unique<Impl>(Impl{std::move(*opened)})));
}

// Called without `guarded`, so the answer is a plain string with no error for the caller to test.
std::string CryptoBridge::identity_keys() const {
  return std::string(impl_->machine->identity_keys());
}

Expected<std::string, Error> CryptoBridge::receive_sync_changes(std::string_view changes_json,
                                                                SenderTrust trust) const {
  // The lambda captures by reference and runs before `text_of` returns, so the borrowed arguments
  // are still valid. The trust crosses as its number, 0 or 1, so the values of `SenderTrust` must
  // keep agreeing with what Rust reads.
  return text_of([&] {
    return impl_->machine->receive_sync_changes(str(changes_json),
                                                static_cast<std::uint8_t>(trust));
  });
}

// The answer is JSON text that is not checked here. `parse_bridge_answer` takes this very result
// type, so a failed call can be handed to it as it is.
Expected<std::string, Error> CryptoBridge::outgoing_requests() const {
  return text_of([&] { return impl_->machine->outgoing_requests(); });
}

Expected<Unit, Error> CryptoBridge::mark_request_as_sent(std::string_view id, std::string_view kind,
                                                         std::string_view response_json) const {
  // The Rust answer carries nothing to return, so `Unit` marks success; an error leaves the lambda
  // before that line is reached.
  return guarded([&] {
    impl_->machine->mark_request_as_sent(str(id), str(kind), str(response_json));
    return Unit{};
  });
}

Expected<Unit, Error> CryptoBridge::update_tracked_users(std::string_view users_json) const {
  return guarded([&] {
    impl_->machine->update_tracked_users(str(users_json));
    return Unit{};
  });
}

Expected<std::string, Error> CryptoBridge::missing_sessions(std::string_view users_json) const {
  return text_of([&] { return impl_->machine->missing_sessions(str(users_json)); });
}

Expected<std::string, Error> CryptoBridge::users_with_unknown_devices(
    std::string_view devices_json) const {
  return text_of([&] { return impl_->machine->users_with_unknown_devices(str(devices_json)); });
}

Expected<std::string, Error> CryptoBridge::keys_query_for_users(std::string_view users_json) const {
  return text_of([&] { return impl_->machine->keys_query_for_users(str(users_json)); });
}

Expected<std::string, Error> CryptoBridge::encrypt_to_devices(std::string_view event_type,
                                                              std::string_view content_json,
                                                              std::string_view devices_json) const {
  return text_of([&] {
    return impl_->machine->encrypt_to_devices(str(event_type), str(content_json),
                                              str(devices_json));
  });
}

Expected<std::string, Error> CryptoBridge::share_room_key(std::string_view room_id,
                                                          std::string_view users_json,
                                                          std::string_view settings_json) const {
  return text_of([&] {
    return impl_->machine->share_room_key(str(room_id), str(users_json), str(settings_json));
  });
}

Expected<std::string, Error> CryptoBridge::encrypt_room_event(std::string_view room_id,
                                                              std::string_view event_type,
                                                              std::string_view content_json) const {
  return text_of([&] {
    return impl_->machine->encrypt_room_event(str(room_id), str(event_type), str(content_json));
  });
}

// The trust rule comes with each call and is not remembered in this object, so each caller has to
// choose it anew.
Expected<std::string, Error> CryptoBridge::decrypt_room_event(std::string_view room_id,
                                                              std::string_view event_json,
                                                              SenderTrust trust) const {
  return text_of([&] {
    return impl_->machine->decrypt_room_event(str(room_id), str(event_json),
                                              static_cast<std::uint8_t>(trust));
  });
}

Expected<std::string, Error> CryptoBridge::bootstrap_cross_signing() const {
  return text_of([&] { return impl_->machine->bootstrap_cross_signing(); });
}

// The command crosses unparsed: which action it asks for is settled on the Rust side, and a
// malformed one is not caught here.
Expected<std::string, Error> CryptoBridge::verification(std::string_view command_json) const {
  return text_of([&] { return impl_->machine->verification(str(command_json)); });
}

Expected<std::string, Error> CryptoBridge::receive_verification_event(
    std::string_view room_id, std::string_view event_json) const {
  return text_of(
      [&] { return impl_->machine->receive_verification_event(str(room_id), str(event_json)); });
}

Expected<std::string, Error> CryptoBridge::recovery(std::string_view command_json) const {
  return text_of([&] { return impl_->machine->recovery(str(command_json)); });
}

Expected<std::string, Error> CryptoBridge::trust(std::string_view command_json) const {
  return text_of([&] { return impl_->machine->trust(str(command_json)); });
}

Expected<std::string, Error> CryptoBridge::own_devices() const {
  return text_of([&] { return impl_->machine->own_devices(); });
}

Expected<std::string, Error> CryptoBridge::status() const {
  return text_of([&] { return impl_->machine->status(); });
}

// Const covers only the pointer held here and does not promise that the machine stays unchanged.
// There is no guard, as the call has no error to report.
void CryptoBridge::note_backup_on_server(bool exists) const {
  impl_->machine->note_backup_on_server(exists);
}

// Three outcomes are possible: true, false or an error. Testing the `Expected` alone tells only
// that the call went through, so the bool inside must be read too.
Expected<bool, Error> CryptoBridge::resume_backup(std::string_view info_json) const {
  return guarded([&] { return impl_->machine->resume_backup(str(info_json)); });
}

Expected<std::string, Error> CryptoBridge::new_backup_version() const {
  return text_of([&] { return impl_->machine->new_backup_version(); });
}

Expected<Unit, Error> CryptoBridge::activate_backup(std::string_view version) const {
  return guarded([&] {
    impl_->machine->activate_backup(str(version));
    return Unit{};
  });
}

Expected<std::string, Error> CryptoBridge::backup_request() const {
  return text_of([&] { return impl_->machine->backup_request(); });
}

Expected<Unit, Error> CryptoBridge::disable_backup() const {
  return guarded([&] {
    impl_->machine->disable_backup();
    return Unit{};
  });
}

Expected<std::string, Error> CryptoBridge::backup_download_version() const {
  return text_of([&] { return impl_->machine->backup_download_version(); });
}

// As with `resume_backup`, a successful call may still hold false.
Expected<bool, Error> CryptoBridge::import_backed_up_key(std::string_view room_id,
                                                         std::string_view session_id,
                                                         std::string_view key_data_json) const {
  return guarded([&] {
    return impl_->machine->import_backed_up_key(str(room_id), str(session_id), str(key_data_json));
  });
}

Expected<EncryptedAttachment, Error> encrypt_attachment(std::span<const std::uint8_t> data) {
  return guarded([&] {
    auto encrypted =
        ffi::encrypt_attachment(rust::Slice<const std::uint8_t>(data.data(), data.size()));
    // Copied because `encrypted` and its Rust memory go away when the lambda ends. For a moment
    // the ciphertext is held twice, so a 5 MiB file needs about 10 MiB for it here.
    return EncryptedAttachment{
        std::vector<std::uint8_t>(encrypted.ciphertext.begin(), encrypted.ciphertext.end()),
        std::string(encrypted.info_json)};
  });
}

Expected<std::vector<std::uint8_t>, Error> decrypt_attachment(
    std::span<const std::uint8_t> ciphertext, std::string_view file_json) {
  return guarded([&] {
    // A Rust error is thrown before `plain` exists, so the caller gets either the whole plaintext
    // or an error, not a part of it.
    auto plain = ffi::decrypt_attachment(
        rust::Slice<const std::uint8_t>(ciphertext.data(), ciphertext.size()), str(file_json));
    return std::vector<std::uint8_t>(plain.begin(), plain.end());
  });
}

}  // namespace halvorsine::sdk::crypto
