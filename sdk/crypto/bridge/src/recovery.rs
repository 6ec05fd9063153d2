//! Recovery: the account's cross-signing private keys and key-backup key kept in the server's
//! secret storage under a recovery key (or a passphrase), and brought back on a new device.
//!
//! The keys are the machine's (`SecretStorageKey`, the cross-signing export, the backup key);
//! this module seals and opens them and answers the account data to write. It does no I/O: the
//! C++ side reads and writes account data and the backup.

use matrix_sdk_crypto::olm::ExportedRoomKey;
use matrix_sdk_crypto::secret_storage::{AesHmacSha2EncryptedData, SecretStorageKey};
use matrix_sdk_crypto::store::types::{BackupDecryptionKey, CrossSigningKeyExport};
use matrix_sdk_crypto::types::RoomKeyBackupInfo;
use ruma::OwnedRoomId;
use ruma::api::client::backup::KeyBackupData;
use ruma::events::EventContentFromType;
use ruma::events::secret::request::SecretName;
use ruma::events::secret_storage::key::SecretStorageKeyEventContent;
use serde_json::{Map, Value, json};

use crate::errors::{Result, context};
use crate::machine::Machine;
use crate::requests;
use crate::runtime::block_on;

const MASTER: &str = "m.cross_signing.master";
const SELF_SIGNING: &str = "m.cross_signing.self_signing";
const USER_SIGNING: &str = "m.cross_signing.user_signing";
const BACKUP: &str = "m.megolm_backup.v1";

fn text<'a>(command: &'a Value, key: &str) -> Result<&'a str> {
    command
        .get(key)
        .and_then(Value::as_str)
        .ok_or_else(|| format!("recovery command: {key} missing"))
}

/// The key description of account data `m.secret_storage.key.<key_id>`.
fn key_description(key_id: &str, content: &Value) -> Result<SecretStorageKeyEventContent> {
    let raw = serde_json::value::to_raw_value(content).map_err(context("key description"))?;
    SecretStorageKeyEventContent::from_parts(&format!("m.secret_storage.key.{key_id}"), &raw)
        .map_err(context("the secret storage key description is malformed"))
}

/// The local secrets to store: every cross-signing key and, when held, the backup key.
fn local_secrets(machine: &Machine) -> Result<Vec<(&'static str, String)>> {
    let export = block_on(machine.inner.export_cross_signing_keys())
        .map_err(context("the cross-signing keys cannot be read"))?;
    let Some(CrossSigningKeyExport {
        master_key: Some(master),
        self_signing_key: Some(self_signing),
        user_signing_key: Some(user_signing),
    }) = &export
    else {
        return Err("the cross-signing keys are not all held on this device".to_string());
    };
    let mut secrets = vec![
        (MASTER, master.clone()),
        (SELF_SIGNING, self_signing.clone()),
        (USER_SIGNING, user_signing.clone()),
    ];
    let backup = block_on(machine.inner.backup_machine().get_backup_keys())
        .map_err(context("the backup key cannot be read"))?;
    if let Some(key) = backup.decryption_key {
        secrets.push((BACKUP, key.to_base64()));
    }
    Ok(secrets)
}

fn seal(key: &SecretStorageKey, secrets: Vec<(&'static str, String)>) -> Result<Value> {
    let mut sealed = Map::new();
    for (name, secret) in secrets {
        let data = key.encrypt(secret.into_bytes(), &SecretName::from(name));
        let data = serde_json::to_value(&data).map_err(context("sealed secret"))?;
        sealed.insert(name.into(), json!({ "encrypted": { key.key_id(): data } }));
    }
    Ok(Value::Object(sealed))
}

/// Opens one stored secret (account data content {"encrypted": {key_id: data}}).
fn open(key: &SecretStorageKey, name: &str, content: &Value) -> Result<Option<String>> {
    let Some(data) = content.get("encrypted").and_then(|e| e.get(key.key_id())) else {
        return Ok(None);
    };
    let data: AesHmacSha2EncryptedData =
        serde_json::from_value(data.clone()).map_err(context("stored secret"))?;
    let plain = key
        .decrypt(&data, &SecretName::from(name))
        .map_err(|_| format!("Error while importing {name}: the secret cannot be decrypted"))?;
    String::from_utf8(plain)
        .map(Some)
        .map_err(|_| format!("Error while importing {name}: the secret is not text"))
}

impl Machine {
    pub fn recovery(&self, command_json: &str) -> Result<String> {
        crate::errors::shielded(|| {
            let command: Value =
                serde_json::from_str(command_json).map_err(context("recovery command"))?;
            match text(&command, "op")? {
                "new_key" => self.new_recovery_key(),
                "seal" => self.seal_secrets(&command),
                "open" => self.open_secrets(&command),
                "import_backup" => self.import_backup(&command),
                "reset_identity" => self.start_identity_reset(),
                "keep_identity" => self.keep_identity_reset(),
                "abandon_identity" => self.abandon_identity_reset(),
                other => Err(format!("unknown recovery command {other:?}")),
            }
        })
    }

    /// A new random secret-storage key with the local secrets sealed under it: {"recovery_key",
    /// "key_id", "key_content", "secrets": {name: account data content}}.
    fn new_recovery_key(&self) -> Result<String> {
        let key = SecretStorageKey::new();
        let secrets = seal(&key, local_secrets(self)?)?;
        let content = serde_json::to_value(key.event_content()).map_err(context("key content"))?;
        Ok(json!({
            "recovery_key": key.to_base58(),
            "key_id": key.key_id(),
            "key_content": content,
            "secrets": secrets,
        })
        .to_string())
    }

    /// The local secrets sealed under the key `recovery_key` of the description {"key_id",
    /// "key_content"}: {"secrets"}.
    fn seal_secrets(&self, command: &Value) -> Result<String> {
        let description = key_description(
            text(command, "key_id")?,
            command.get("key_content").unwrap_or(&Value::Null),
        )?;
        let key = SecretStorageKey::from_account_data(text(command, "recovery_key")?, description)
            .map_err(context(
                "the recovery key does not open its own description",
            ))?;
        Ok(json!({ "secrets": seal(&key, local_secrets(self)?)? }).to_string())
    }

    /// Opens the stored secrets with the text the user typed and imports them. Command:
    /// {"input", "key_id", "key_content", "secrets": {name: content or null}, "backup_info":
    /// the server's current backup or null}. Answers {"wrong_key": true} when the text is not
    /// the key (nor its passphrase), else {"requests": [the signature of this device],
    /// "backup_version": the version whose key was imported, or null}.
    fn open_secrets(&self, command: &Value) -> Result<String> {
        let description = key_description(
            text(command, "key_id")?,
            command.get("key_content").unwrap_or(&Value::Null),
        )?;
        let Ok(key) = SecretStorageKey::from_account_data(text(command, "input")?, description)
        else {
            return Ok(json!({ "wrong_key": true }).to_string());
        };
        let empty = json!({});
        let secrets = command.get("secrets").unwrap_or(&empty);
        let secret = |name: &str| -> Result<Option<String>> {
            match secrets.get(name) {
                Some(content) if content.is_object() => open(&key, name, content),
                _ => Ok(None),
            }
        };
        let export = CrossSigningKeyExport {
            master_key: secret(MASTER)?,
            self_signing_key: secret(SELF_SIGNING)?,
            user_signing_key: secret(USER_SIGNING)?,
        };
        let mut requests = Vec::new();
        if export.master_key.is_some() || export.self_signing_key.is_some() {
            block_on(self.inner.import_cross_signing_keys(export))
                .map_err(context("Error while importing the cross-signing keys"))?;
            // This device is now signed by the account's own self-signing key.
            let device = block_on(self.inner.get_device(
                self.inner.user_id(),
                self.inner.device_id(),
                None,
            ))
            .map_err(context("the own device cannot be read"))?;
            if let Some(device) = device {
                let signature =
                    block_on(device.verify()).map_err(context("this device cannot be signed"))?;
                requests.push(requests::signature_upload_request(&signature)?);
            }
        }
        let mut backup_version = Value::Null;
        if let Some(encoded) = secret(BACKUP)? {
            let backup_key = BackupDecryptionKey::from_base64(&encoded)
                .map_err(|_| "The backup decryption key is missing".to_string())?;
            let info = command.get("backup_info").filter(|info| info.is_object());
            if let Some(info) = info {
                let version = info
                    .get("version")
                    .and_then(Value::as_str)
                    .unwrap_or_default();
                let parsed: RoomKeyBackupInfo =
                    serde_json::from_value(info.clone()).map_err(context("backup info"))?;
                if !backup_key.backup_key_matches(&parsed) {
                    return Err(
                        "The backup decryption key does not match the latest backup version"
                            .to_string(),
                    );
                }
                block_on(
                    self.inner
                        .backup_machine()
                        .save_decryption_key(Some(backup_key), Some(version.to_owned())),
                )
                .map_err(context("the backup key cannot be saved"))?;
                backup_version = json!(version);
            }
        }
        Ok(json!({ "requests": requests, "backup_version": backup_version }).to_string())
    }

    /// Imports every room key of the backup (`keys`: the answer of GET /room_keys/keys) with the
    /// stored backup key: {"imported": [{"room_id", "session_id"}]}.
    fn import_backup(&self, command: &Value) -> Result<String> {
        let keys = block_on(self.inner.backup_machine().get_backup_keys())
            .map_err(context("the backup key cannot be read"))?;
        let (Some(key), Some(version)) = (keys.decryption_key, keys.backup_version) else {
            return Err("The backup decryption key is missing".to_string());
        };
        let mut exported = Vec::new();
        let empty = json!({});
        let rooms = command
            .get("keys")
            .and_then(|k| k.get("rooms"))
            .and_then(Value::as_object);
        for (room_id, room) in rooms.into_iter().flatten() {
            let Ok(room_id) = OwnedRoomId::try_from(room_id.as_str()) else {
                continue;
            };
            let sessions = room.get("sessions").unwrap_or(&empty).as_object();
            for (session_id, data) in sessions.into_iter().flatten() {
                let Ok(data) = serde_json::from_value::<KeyBackupData>(data.clone()) else {
                    continue;
                };
                let Ok(room_key) = key.decrypt_session_data(data.session_data) else {
                    continue;
                };
                exported.push(ExportedRoomKey::from_backed_up_room_key(
                    room_id.clone(),
                    session_id.clone(),
                    room_key,
                ));
            }
        }
        let imported = exported
            .iter()
            .map(|k| json!({ "room_id": k.room_id.to_string(), "session_id": k.session_id }))
            .collect::<Vec<_>>();
        block_on(
            self.inner
                .store()
                .import_room_keys(exported, Some(&version), |_, _| {}),
        )
        .map_err(context("the backed up keys cannot be imported"))?;
        Ok(json!({ "imported": imported }).to_string())
    }
}
