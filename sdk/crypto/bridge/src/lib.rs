//! The encryption state machine of the Matrix layer, reached from C++.
//!
//! The surface is narrow on purpose: text (JSON) in and out, one machine per signed-in device,
//! and no network I/O. The C++ side feeds what sync received, sends the requests the machine
//! asks for and hands their responses back. Every call blocks until the machine has answered,
//! so it is made from the caller's blocking pool; the machine's own asynchronous work runs on
//! one Tokio runtime owned by this library.

mod attachments;
mod backup;
mod decryption;
mod errors;
mod identity_reset;
mod machine;
mod recovery;
mod requests;
mod runtime;
mod to_device;
mod trust;
mod verification;

pub use attachments::{decrypt_attachment, encrypt_attachment};
pub use machine::{Machine, open_machine};

#[cxx::bridge(namespace = "halvorsine::sdk::crypto::bridge")]
mod ffi {
    /// An attachment encrypted for upload: the ciphertext and the JSON of its key, IV and hash
    /// (an encrypted-file record without its `url`).
    struct EncryptedAttachment {
        ciphertext: Vec<u8>,
        info_json: String,
    }

    extern "Rust" {
        type Machine;

        /// Opens (or creates) the machine of `user_id`'s device `device_id` over the crypto store
        /// in `store_dir`. `key` is a raw 32-byte store key or empty; without a key, a non-empty
        /// `passphrase_given` makes `passphrase` the store's passphrase; with neither the store
        /// is not sealed.
        fn open_machine(
            store_dir: &str,
            user_id: &str,
            device_id: &str,
            key: &[u8],
            passphrase_given: bool,
            passphrase: &str,
        ) -> Result<Box<Machine>>;

        /// The device's public identity keys: {"ed25519", "curve25519"}.
        fn identity_keys(self: &Machine) -> String;

        /// Takes what one sync brought: {"to_device_events": [...], "changed": [...],
        /// "left": [...], "one_time_key_counts": {...}, "unused_fallback_key_types": [...] or
        /// null}. `trust` is 0 to decrypt from any device, 1 to require cross-signed (or legacy)
        /// senders. Answers {"room_keys": [{"room_id", "session_id"}], "verification_requests":
        /// [{"user_id", "flow_id"}], "to_device": [...]}: the room keys that arrived or were
        /// withheld, so that events waiting for them can be decrypted again, the verification
        /// requests that arrived, and the Olm-encrypted events of the application's own types
        /// ({"sender", "sender_device", "event"}; see `to_device.rs`).
        fn receive_sync_changes(self: &Machine, changes_json: &str, trust: u8) -> Result<String>;

        /// The requests the machine wants sent now, as a JSON array (see `requests.rs`).
        fn outgoing_requests(self: &Machine) -> Result<String>;

        /// Hands back the homeserver's answer (JSON body, success status) to the request `id`
        /// of kind `kind`.
        fn mark_request_as_sent(
            self: &Machine,
            id: &str,
            kind: &str,
            response_json: &str,
        ) -> Result<()>;

        /// Starts tracking the devices of these users (a JSON array of user ids).
        fn update_tracked_users(self: &Machine, users_json: &str) -> Result<()>;

        /// A key-claim request for the devices of these users that have no Olm session yet;
        /// "null" when none is needed.
        fn missing_sessions(self: &Machine, users_json: &str) -> Result<String>;

        /// Of the devices named ([{"user_id", "device_id"}]), the users with a device the
        /// machine does not know (a JSON array of user ids).
        fn users_with_unknown_devices(self: &Machine, devices_json: &str) -> Result<String>;

        /// A keys query for these users (a JSON array), tracked or not: {"id", "kind", "body"}.
        fn keys_query_for_users(self: &Machine, users_json: &str) -> Result<String>;

        /// Encrypts one to-device message with Olm for each of the devices named; answers
        /// {"request": the to-device request or null, "sent_to": [...], "left_out": [...]}
        /// (see `to_device.rs`).
        fn encrypt_to_devices(
            self: &Machine,
            event_type: &str,
            content_json: &str,
            devices_json: &str,
        ) -> Result<String>;

        /// Makes sure the room's current room key is shared with these users' devices; answers
        /// the to-device requests to send (a JSON array). `settings_json`: {"history_visibility",
        /// "rotation_period_ms", "rotation_period_msgs", "only_cross_signed"}.
        fn share_room_key(
            self: &Machine,
            room_id: &str,
            users_json: &str,
            settings_json: &str,
        ) -> Result<String>;

        /// Encrypts one event's content for the room; answers the `m.room.encrypted` content.
        fn encrypt_room_event(
            self: &Machine,
            room_id: &str,
            event_type: &str,
            content_json: &str,
        ) -> Result<String>;

        /// Decrypts one `m.room.encrypted` event of the room. Answers {"event": the decrypted
        /// event} or {"utd": {"session_id", "cause", "missing_key"}} where cause names why it
        /// could not be decrypted and `missing_key` says whether the room key itself is missing
        /// (so that the key backup may hold it).
        fn decrypt_room_event(
            self: &Machine,
            room_id: &str,
            event_json: &str,
            trust: u8,
        ) -> Result<String>;

        /// When the account has no cross-signing identity on the server (after the own keys
        /// are known), makes one and answers the requests that publish it, in order (JSON
        /// array: a keys upload, "signing_keys_upload", "signature_upload"); an empty array
        /// when the account has one already.
        fn bootstrap_cross_signing(self: &Machine) -> Result<String>;

        /// Runs one verification command ({"op", ...}; see `verification.rs`) and answers its
        /// JSON: a new request's {"flow_id", "other_user_id", "requests"}, a state
        /// {"request", "sas"}, or the messages to send {"requests"}.
        fn verification(self: &Machine, command_json: &str) -> Result<String>;

        /// Takes one verification event of a room (decrypted, or sent in the clear); answers
        /// {"request": {"user_id", "flow_id"} or null}, the incoming request it made.
        fn receive_verification_event(
            self: &Machine,
            room_id: &str,
            event_json: &str,
        ) -> Result<String>;

        /// The signed-in user's devices as the machine knows them: [{"device_id",
        /// "locally_trusted", "cross_signed_by_owner"}].
        fn own_devices(self: &Machine) -> Result<String>;

        /// {"device_verified", "has_master", "has_self_signing", "has_user_signing",
        /// "backup_enabled"}.
        fn status(self: &Machine) -> Result<String>;

        /// Tells the machine whether the account has a key backup on the server (it names the
        /// cause of an undecryptable message by it).
        fn note_backup_on_server(self: &Machine, exists: bool);

        /// Starts backing up into the server's current backup (`info_json`: the answer of
        /// GET /room_keys/version) when the crypto store holds its key; answers whether it did.
        fn resume_backup(self: &Machine, info_json: &str) -> Result<bool>;

        /// Makes a new backup key, kept by the machine, and answers the signed body that
        /// creates its version on the server: {"algorithm", "auth_data"}.
        fn new_backup_version(self: &Machine) -> Result<String>;

        /// Saves the new backup key with the version the server gave it in the crypto store,
        /// and starts backing up into it.
        fn activate_backup(self: &Machine, version: &str) -> Result<()>;

        /// The next batch of room keys to back up ({"id", "kind": "keys_backup", "version",
        /// "body"}), or "null".
        fn backup_request(self: &Machine) -> Result<String>;

        /// Stops backing up, when the server's backup is gone or was replaced.
        fn disable_backup(self: &Machine) -> Result<()>;

        /// The version of the backup whose key the crypto store holds; empty without one.
        fn backup_download_version(self: &Machine) -> Result<String>;

        /// Decrypts one session's key from the backup (the answer of
        /// GET /room_keys/keys/{roomId}/{sessionId}) with the stored key and imports it;
        /// answers whether it was imported.
        fn import_backed_up_key(
            self: &Machine,
            room_id: &str,
            session_id: &str,
            key_data_json: &str,
        ) -> Result<bool>;

        /// Runs one recovery command ({"op", ...}; see `recovery.rs`): a new recovery key with
        /// the secrets sealed under it, the secrets sealed again under a given key, the stored
        /// secrets opened and imported, the whole key backup imported, or a new cross-signing
        /// identity made, kept once the server took it, or given up for the one held before.
        fn recovery(self: &Machine, command_json: &str) -> Result<String>;

        /// Runs one trust command ({"op", ...}; see `trust.rs`): a user's trust, accepting a
        /// user's current identity, or the identity states of some users.
        fn trust(self: &Machine, command_json: &str) -> Result<String>;

        fn encrypt_attachment(data: &[u8]) -> Result<EncryptedAttachment>;
        /// Decrypts an attachment after checking the ciphertext's hash against `info_json`.
        fn decrypt_attachment(ciphertext: &[u8], info_json: &str) -> Result<Vec<u8>>;
    }
}

pub use ffi::EncryptedAttachment;
