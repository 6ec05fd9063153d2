//! The server-side key backup (`m.megolm_backup.v1.curve25519-aes-sha2`) through the machine's
//! backup machine. The backup's private key never leaves the crypto store: a new key is made
//! here, saved there once the server has accepted its version, and read from there to decrypt
//! what the backup hands back.

use matrix_sdk_crypto::olm::ExportedRoomKey;
use matrix_sdk_crypto::store::types::BackupDecryptionKey;
use matrix_sdk_crypto::types::RoomKeyBackupInfo;
use ruma::OwnedRoomId;
use ruma::api::client::backup::KeyBackupData;
use serde_json::{Value, json};

use crate::errors::{Result, context, shielded};
use crate::machine::Machine;
use crate::runtime::block_on;

/// The backup key and its version as the crypto store holds them, when it holds both.
fn stored_key(machine: &Machine) -> Result<Option<(BackupDecryptionKey, String)>> {
    let keys = block_on(machine.inner.backup_machine().get_backup_keys())
        .map_err(context("the backup key cannot be read"))?;
    Ok(match (keys.decryption_key, keys.backup_version) {
        (Some(key), Some(version)) => Some((key, version)),
        _ => None,
    })
}

fn start_backing_up(machine: &Machine, key: &BackupDecryptionKey, version: &str) -> Result<()> {
    let public_key = key.megolm_v1_public_key();
    public_key.set_version(version.to_owned());
    block_on(machine.inner.backup_machine().enable_backup_v1(public_key))
        .map_err(context("the backup cannot be enabled"))
}

impl Machine {
    /// Starts backing up into the server's current backup (`info_json`: the answer of
    /// GET /room_keys/version) when the crypto store holds its key. Answers whether it did.
    pub fn resume_backup(&self, info_json: &str) -> Result<bool> {
        shielded(|| {
            let info: Value = serde_json::from_str(info_json).map_err(context("backup info"))?;
            let Some(version) = info.get("version").and_then(Value::as_str) else {
                return Ok(false);
            };
            let Ok(backup) = serde_json::from_value::<RoomKeyBackupInfo>(info.clone()) else {
                return Ok(false);
            };
            match stored_key(self)? {
                Some((key, stored)) if stored == version && key.backup_key_matches(&backup) => {
                    start_backing_up(self, &key, version)?;
                    Ok(true)
                }
                _ => Ok(false),
            }
        })
    }

    /// Makes a new backup key and answers the body that creates its backup version on the
    /// server ({"algorithm", "auth_data"}, signed by this device and, when the machine holds
    /// it, the master key). The key waits here until `activate_backup` names its version.
    pub fn new_backup_version(&self) -> Result<String> {
        shielded(|| {
            let key = BackupDecryptionKey::new();
            let mut info = key.to_backup_info();
            block_on(self.inner.backup_machine().sign_backup(&mut info))
                .map_err(context("the backup cannot be signed"))?;
            let body = serde_json::to_string(&info).map_err(context("backup info"))?;
            *self
                .pending_backup_key
                .lock()
                .map_err(|_| "the backup key lock is poisoned")? = Some(key);
            Ok(body)
        })
    }

    /// Saves the key made by `new_backup_version` with the version the server gave it, and
    /// starts backing up into it.
    pub fn activate_backup(&self, version: &str) -> Result<()> {
        shielded(|| {
            let key = self
                .pending_backup_key
                .lock()
                .map_err(|_| "the backup key lock is poisoned")?
                .take()
                .ok_or("no new backup key is waiting")?;
            block_on(
                self.inner
                    .backup_machine()
                    .save_decryption_key(Some(key.clone()), Some(version.to_owned())),
            )
            .map_err(context("the backup key cannot be saved"))?;
            start_backing_up(self, &key, version)
        })
    }

    /// The next batch of room keys to back up: {"id", "kind": "keys_backup", "version",
    /// "body": {"rooms": ...}}, or "null" when nothing waits (or backing up is off).
    pub fn backup_request(&self) -> Result<String> {
        shielded(|| {
            let request = block_on(self.inner.backup_machine().backup())
                .map_err(context("the backup request cannot be made"))?;
            Ok(match request {
                None => "null".to_string(),
                Some((id, request)) => json!({
                    "id": id.to_string(),
                    "kind": "keys_backup",
                    "version": request.version,
                    "body": {
                        "rooms": serde_json::to_value(&request.rooms)
                            .map_err(context("backed up keys"))?,
                    },
                })
                .to_string(),
            })
        })
    }

    /// Stops backing up (the server's backup is gone or was replaced); the stored key stays.
    pub fn disable_backup(&self) -> Result<()> {
        shielded(|| {
            block_on(self.inner.backup_machine().disable_backup())
                .map_err(context("the backup cannot be disabled"))
        })
    }

    /// The version of the backup whose key the crypto store holds; empty when it holds none.
    pub fn backup_download_version(&self) -> Result<String> {
        shielded(|| {
            Ok(stored_key(self)?
                .map(|(_, version)| version)
                .unwrap_or_default())
        })
    }

    /// Decrypts one session's backed-up key (`key_data_json`: the answer of
    /// GET /room_keys/keys/{roomId}/{sessionId}) with the stored backup key and imports it.
    /// Answers whether a key was imported (an older copy of a key held already is not).
    pub fn import_backed_up_key(
        &self,
        room_id: &str,
        session_id: &str,
        key_data_json: &str,
    ) -> Result<bool> {
        shielded(|| {
            let room_id = OwnedRoomId::try_from(room_id).map_err(context("room id"))?;
            let data: KeyBackupData =
                serde_json::from_str(key_data_json).map_err(context("backed up key"))?;
            let (key, version) = stored_key(self)?.ok_or("no backup key is stored")?;
            let room_key = key
                .decrypt_session_data(data.session_data)
                .map_err(context("the backed up key cannot be decrypted"))?;
            let exported =
                ExportedRoomKey::from_backed_up_room_key(room_id, session_id.to_owned(), room_key);
            let imported = block_on(self.inner.store().import_room_keys(
                vec![exported],
                Some(&version),
                |_, _| {},
            ))
            .map_err(context("the backed up key cannot be imported"))?;
            Ok(imported.imported_count > 0)
        })
    }
}
