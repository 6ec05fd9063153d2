use std::collections::{BTreeMap, HashSet};
use std::mem::ManuallyDrop;
use std::path::Path;
use std::sync::Mutex;
use std::sync::atomic::{AtomicBool, Ordering};

use matrix_sdk_crypto::store::types::BackupDecryptionKey;
use matrix_sdk_crypto::{
    CollectStrategy, DecryptionSettings, EncryptionSettings, EncryptionSyncChanges, OlmMachine,
    TrustRequirement,
};
use matrix_sdk_sqlite::SqliteCryptoStore;
use ruma::OneTimeKeyAlgorithm;
use ruma::api::client::sync::sync_events::DeviceLists;
use ruma::events::room::history_visibility::HistoryVisibility;
use ruma::events::{AnyMessageLikeEventContent, AnyToDeviceEvent};
use ruma::serde::Raw;
use ruma::{DeviceId, OwnedUserId, RoomId, UInt, UserId};
use serde_json::{Value, json};

use crate::decryption;
use crate::errors::{Result, context, shielded};
use crate::identity_reset::IdentitySnapshot;
use crate::requests::{self, Incoming};
use crate::runtime::{block_on, enter};
use crate::verification;

/// One device's encryption state machine over its crypto store.
pub struct Machine {
    pub(crate) inner: ManuallyDrop<OlmMachine>,
    /// A new backup key waiting for the server to accept its version.
    pub(crate) pending_backup_key: Mutex<Option<BackupDecryptionKey>>,
    /// Whether the account has a key backup on the server, as the caller last found.
    backup_on_server: AtomicBool,
    /// Verification messages this side decided to send on its own (a cancellation), sent with
    /// the next outgoing requests.
    pending_verification: Mutex<Vec<Value>>,
    /// The in-room requests that another session of this account answered.
    answered_elsewhere: Mutex<HashSet<String>>,
    /// The identity held before a reset that the server has not accepted yet.
    pub(crate) identity_snapshot: Mutex<Option<IdentitySnapshot>>,
}

impl Drop for Machine {
    fn drop(&mut self) {
        // The store closes its connections on the runtime; the caller is a C++ thread.
        let _runtime = enter();
        // SAFETY: `inner` is dropped once, here, and never used afterwards.
        unsafe { ManuallyDrop::drop(&mut self.inner) }
    }
}

fn parse_json(what: &str, text: &str) -> Result<Value> {
    serde_json::from_str(text).map_err(context(what))
}

fn user_ids(users_json: &str) -> Result<Vec<OwnedUserId>> {
    let value = parse_json("user ids", users_json)?;
    let Value::Array(items) = value else {
        return Err("user ids: not an array".into());
    };
    items
        .into_iter()
        .map(|item| match item {
            Value::String(text) => UserId::parse(&text).map_err(context("user id")),
            _ => Err("user ids: not a string".into()),
        })
        .collect()
}

fn room_id(text: &str) -> Result<&RoomId> {
    <&RoomId>::try_from(text).map_err(context("room id"))
}

pub fn decryption_settings(trust: u8) -> DecryptionSettings {
    DecryptionSettings {
        sender_device_trust_requirement: if trust == 0 {
            TrustRequirement::Untrusted
        } else {
            TrustRequirement::CrossSignedOrLegacy
        },
    }
}

pub fn open_machine(
    store_dir: &str,
    user_id: &str,
    device_id: &str,
    key: &[u8],
    passphrase_given: bool,
    passphrase: &str,
) -> Result<Box<Machine>> {
    shielded(|| {
        let user_id = UserId::parse(user_id).map_err(context("user id"))?;
        let device_id: &DeviceId = device_id.into();
        let path = Path::new(store_dir);
        block_on(async {
            let store = if !key.is_empty() {
                let key: &[u8; 32] = key
                    .try_into()
                    .map_err(|_| "the store key is not 32 bytes".to_string())?;
                SqliteCryptoStore::open_with_key(path, Some(key)).await
            } else if passphrase_given {
                SqliteCryptoStore::open(path, Some(passphrase)).await
            } else {
                SqliteCryptoStore::open(path, None).await
            }
            .map_err(context("the crypto store cannot be opened"))?;
            let inner = OlmMachine::with_store(&user_id, device_id, store, None)
                .await
                .map_err(context("the encryption state cannot be loaded"))?;
            Ok(Box::new(Machine {
                inner: ManuallyDrop::new(inner),
                pending_backup_key: Mutex::new(None),
                backup_on_server: AtomicBool::new(false),
                pending_verification: Mutex::new(Vec::new()),
                answered_elsewhere: Mutex::new(HashSet::new()),
                identity_snapshot: Mutex::new(None),
            }))
        })
    })
}

/// {"room_id", "session_id"} of an `m.room_key.withheld` notice.
fn withheld_session(event: &Raw<AnyToDeviceEvent>) -> Option<Value> {
    let event: Value = serde_json::from_str(event.json().get()).ok()?;
    if event.get("type")?.as_str()? != "m.room_key.withheld" {
        return None;
    }
    let content = event.get("content")?;
    Some(json!({
        "room_id": content.get("room_id")?.as_str()?,
        "session_id": content.get("session_id")?.as_str()?,
    }))
}

fn strings(value: &Value, key: &str) -> Result<Vec<OwnedUserId>> {
    match value.get(key) {
        None | Some(Value::Null) => Ok(Vec::new()),
        Some(items) => user_ids(&items.to_string()),
    }
}

impl Machine {
    pub fn identity_keys(&self) -> String {
        let keys = self.inner.identity_keys();
        json!({ "ed25519": keys.ed25519.to_base64(), "curve25519": keys.curve25519.to_base64() })
            .to_string()
    }

    pub fn receive_sync_changes(&self, changes_json: &str, trust: u8) -> Result<String> {
        shielded(|| {
            let changes = parse_json("sync changes", changes_json)?;
            let to_device_events: Vec<Raw<AnyToDeviceEvent>> = match changes.get("to_device_events")
            {
                Some(Value::Array(events)) => events
                    .iter()
                    .filter_map(|event| Raw::from_json_string(event.to_string()).ok())
                    .collect(),
                _ => Vec::new(),
            };
            let mut device_lists = DeviceLists::new();
            device_lists.changed = strings(&changes, "changed")?;
            device_lists.left = strings(&changes, "left")?;
            let mut counts = BTreeMap::new();
            if let Some(Value::Object(map)) = changes.get("one_time_key_counts") {
                for (algorithm, count) in map {
                    if let Some(count) = count.as_u64().and_then(|c| UInt::try_from(c).ok()) {
                        counts.insert(OneTimeKeyAlgorithm::from(algorithm.as_str()), count);
                    }
                }
            }
            let fallback: Option<Vec<OneTimeKeyAlgorithm>> =
                match changes.get("unused_fallback_key_types") {
                    Some(Value::Array(types)) => Some(
                        types
                            .iter()
                            .filter_map(Value::as_str)
                            .map(OneTimeKeyAlgorithm::from)
                            .collect(),
                    ),
                    _ => None,
                };
            let foreign_starts = verification::foreign_starts(&to_device_events);
            let events_seen = to_device_events.clone();
            let sync_changes = EncryptionSyncChanges {
                to_device_events,
                changed_devices: &device_lists,
                one_time_keys_counts: &counts,
                unused_fallback_keys: fallback.as_deref(),
                next_batch_token: None,
            };
            let (processed, room_keys) = block_on(
                self.inner
                    .receive_sync_changes(sync_changes, &decryption_settings(trust)),
            )
            .map_err(context("the sync changes cannot be taken"))?;
            let mut room_keys: Vec<Value> = room_keys
                .iter()
                .map(|key| json!({ "room_id": key.room_id.to_string(), "session_id": key.session_id }))
                .collect();
            // A key its sender withheld changes why the events waiting for it stay unreadable.
            room_keys.extend(
                processed
                    .iter()
                    .filter_map(|event| withheld_session(event.as_raw())),
            );
            verification::cancel_foreign_starts(
                &self.inner,
                &self.pending_verification,
                &foreign_starts,
            )?;
            let verification_requests = verification::incoming_requests(&self.inner, &events_seen);
            let to_device = crate::to_device::custom_events(&processed);
            Ok(json!({
                "room_keys": room_keys,
                "verification_requests": verification_requests,
                "to_device": to_device,
            })
            .to_string())
        })
    }

    pub fn outgoing_requests(&self) -> Result<String> {
        shielded(|| {
            let outgoing = block_on(self.inner.outgoing_requests())
                .map_err(context("the outgoing requests cannot be read"))?;
            let mut items = outgoing
                .iter()
                .map(requests::outgoing)
                .collect::<Result<Vec<_>>>()?;
            if let Ok(mut pending) = self.pending_verification.lock() {
                items.append(&mut pending);
            }
            Ok(Value::Array(items).to_string())
        })
    }

    pub fn mark_request_as_sent(&self, id: &str, kind: &str, response_json: &str) -> Result<()> {
        shielded(|| {
            let response = Incoming::parse(kind, response_json)?;
            let id: &ruma::TransactionId = id.into();
            block_on(self.inner.mark_request_as_sent(id, response.as_any()))
                .map_err(context("the response cannot be taken"))
        })
    }

    pub fn update_tracked_users(&self, users_json: &str) -> Result<()> {
        shielded(|| {
            let users = user_ids(users_json)?;
            block_on(
                self.inner
                    .update_tracked_users(users.iter().map(|u| u.as_ref())),
            )
            .map_err(context("the users cannot be tracked"))
        })
    }

    pub fn missing_sessions(&self, users_json: &str) -> Result<String> {
        shielded(|| {
            let users = user_ids(users_json)?;
            let missing = block_on(
                self.inner
                    .get_missing_sessions(users.iter().map(|u| u.as_ref())),
            )
            .map_err(context("the missing sessions cannot be found"))?;
            Ok(match missing {
                None => "null".to_string(),
                Some((id, request)) => json!({
                    "id": id.to_string(),
                    "kind": "keys_claim",
                    "body": requests::keys_claim(&request)?,
                })
                .to_string(),
            })
        })
    }

    pub fn share_room_key(
        &self,
        room_id: &str,
        users_json: &str,
        settings_json: &str,
    ) -> Result<String> {
        shielded(|| {
            let room_id = self::room_id(room_id)?;
            let users = user_ids(users_json)?;
            let settings = parse_json("encryption settings", settings_json)?;
            let mut encryption = EncryptionSettings {
                history_visibility: settings
                    .get("history_visibility")
                    .and_then(Value::as_str)
                    .map(HistoryVisibility::from)
                    .unwrap_or(HistoryVisibility::Shared),
                sharing_strategy: if settings.get("only_cross_signed") == Some(&Value::Bool(true)) {
                    CollectStrategy::IdentityBasedStrategy
                } else {
                    CollectStrategy::AllDevices
                },
                ..Default::default()
            };
            if let Some(ms) = settings.get("rotation_period_ms").and_then(Value::as_u64) {
                encryption.rotation_period = std::time::Duration::from_millis(ms);
            }
            if let Some(count) = settings.get("rotation_period_msgs").and_then(Value::as_u64) {
                encryption.rotation_period_msgs = count;
            }
            let shares = block_on(self.inner.share_room_key(
                room_id,
                users.iter().map(|u| u.as_ref()),
                encryption,
            ))
            .map_err(context("the room key cannot be shared"))?;
            let items = shares
                .iter()
                .map(|r| requests::to_device(r.txn_id.as_str(), r))
                .collect::<Result<Vec<_>>>()?;
            Ok(Value::Array(items).to_string())
        })
    }

    pub fn encrypt_room_event(
        &self,
        room_id: &str,
        event_type: &str,
        content_json: &str,
    ) -> Result<String> {
        shielded(|| {
            let room_id = self::room_id(room_id)?;
            let content: Raw<AnyMessageLikeEventContent> =
                Raw::from_json_string(content_json.to_string()).map_err(context("content"))?;
            let encrypted = block_on(
                self.inner
                    .encrypt_room_event_raw(room_id, event_type, &content),
            )
            .map_err(context("the event cannot be encrypted"))?;
            Ok(encrypted.content.json().get().to_string())
        })
    }

    pub fn decrypt_room_event(&self, room_id: &str, event_json: &str, trust: u8) -> Result<String> {
        shielded(|| {
            let room_id = self::room_id(room_id)?;
            decryption::decrypt(
                &self.inner,
                room_id,
                event_json,
                &decryption_settings(trust),
                self.backup_on_server.load(Ordering::Relaxed),
            )
        })
    }

    pub fn note_backup_on_server(&self, exists: bool) {
        self.backup_on_server.store(exists, Ordering::Relaxed);
    }

    pub fn bootstrap_cross_signing(&self) -> Result<String> {
        shielded(|| {
            block_on(async {
                // The caller has just sent the own user's key query: only the server's answer
                // tells that the account has no identity yet. A short wait covers a query still
                // under way; a long one would hold a thread of the caller's pool.
                let published = self
                    .inner
                    .get_identity(
                        self.inner.user_id(),
                        Some(std::time::Duration::from_millis(500)),
                    )
                    .await
                    .map_err(context("the own identity cannot be read"))?;
                if published.is_some() {
                    return Ok("[]".to_string());
                }
                let bootstrap = self
                    .inner
                    .bootstrap_cross_signing(false)
                    .await
                    .map_err(context("cross-signing cannot be set up"))?;
                let items = requests::cross_signing_bootstrap(&bootstrap)?;
                Ok(Value::Array(items).to_string())
            })
        })
    }

    pub fn verification(&self, command_json: &str) -> Result<String> {
        shielded(|| verification::run(&self.inner, &self.answered_elsewhere, command_json))
    }

    pub fn receive_verification_event(&self, room_id: &str, event_json: &str) -> Result<String> {
        shielded(|| {
            verification::receive_room_event(
                &self.inner,
                &self.pending_verification,
                &self.answered_elsewhere,
                room_id,
                event_json,
            )
        })
    }

    pub fn trust(&self, command_json: &str) -> Result<String> {
        shielded(|| crate::trust::run(&self.inner, command_json))
    }

    pub fn own_devices(&self) -> Result<String> {
        shielded(|| {
            let devices = block_on(self.inner.get_user_devices(self.inner.user_id(), None))
                .map_err(context("the devices cannot be read"))?;
            let items: Vec<Value> = devices
                .devices()
                .map(|device| {
                    json!({
                        "device_id": device.device_id().to_string(),
                        "locally_trusted": device.is_locally_trusted(),
                        "cross_signed_by_owner": device.is_cross_signed_by_owner(),
                    })
                })
                .collect();
            Ok(Value::Array(items).to_string())
        })
    }

    pub fn status(&self) -> Result<String> {
        shielded(|| {
            block_on(async {
                let cross_signing = self.inner.cross_signing_status().await;
                let own = self
                    .inner
                    .get_device(self.inner.user_id(), self.inner.device_id(), None)
                    .await
                    .map_err(context("the own device cannot be read"))?;
                let device_verified = own.map(|d| d.is_cross_signing_trusted()).unwrap_or(false);
                let backup_enabled = self.inner.backup_machine().enabled().await;
                Ok(json!({
                    "device_verified": device_verified,
                    "has_master": cross_signing.has_master,
                    "has_self_signing": cross_signing.has_self_signing,
                    "has_user_signing": cross_signing.has_user_signing,
                    "backup_enabled": backup_enabled,
                })
                .to_string())
            })
        })
    }
}
