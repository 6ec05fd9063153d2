//! Olm-encrypted to-device messages of the application's own types, to chosen devices, and the
//! ones that arrived.
//!
//! The machine handles the `m.*` to-device events itself (room keys, secrets, verification);
//! those never leave it. Events of other types that arrived Olm-encrypted are handed to the
//! C++ side with the sender and the device that Olm authenticated.

use std::collections::BTreeMap;

use matrix_sdk_common::deserialized_responses::{AlgorithmInfo, ProcessedToDeviceEvent};
use matrix_sdk_crypto::{CollectStrategy, OlmError};
use ruma::{DeviceId, OwnedDeviceId, OwnedUserId, TransactionId, UserId};
use serde_json::{Map, Value, json};

use crate::errors::{Result, context, shielded};
use crate::machine::Machine;
use crate::requests::keys_query;
use crate::runtime::block_on;

/// A device named by the caller: {"user_id", "device_id"}.
fn devices(devices_json: &str) -> Result<Vec<(OwnedUserId, OwnedDeviceId)>> {
    let value: Value = serde_json::from_str(devices_json).map_err(context("devices"))?;
    let Value::Array(items) = value else {
        return Err("devices: not an array".into());
    };
    items
        .iter()
        .map(|item| {
            let user = item.get("user_id").and_then(Value::as_str);
            let device = item.get("device_id").and_then(Value::as_str);
            match (user, device) {
                (Some(user), Some(device)) => Ok((
                    UserId::parse(user).map_err(context("user id"))?,
                    <&DeviceId>::from(device).to_owned(),
                )),
                _ => Err("devices: an entry without user_id or device_id".into()),
            }
        })
        .collect()
}

fn address(user: &UserId, device: &DeviceId) -> Value {
    json!({ "user_id": user.as_str(), "device_id": device.as_str() })
}

/// The decrypted to-device events of the application's own types among what one sync brought:
/// [{"sender", "sender_device", "event": {"type", "content"}}]. Only events that arrived
/// Olm-encrypted from a device the machine could name are taken.
pub fn custom_events(processed: &[ProcessedToDeviceEvent]) -> Vec<Value> {
    processed
        .iter()
        .filter_map(|item| {
            let ProcessedToDeviceEvent::Decrypted {
                raw,
                encryption_info,
            } = item
            else {
                return None;
            };
            if !matches!(
                encryption_info.algorithm_info,
                AlgorithmInfo::OlmV1Curve25519AesSha2 { .. }
            ) {
                return None;
            }
            let sender_device = encryption_info.sender_device.as_ref()?;
            let event: Value = serde_json::from_str(raw.json().get()).ok()?;
            let event_type = event.get("type")?.as_str()?;
            if event_type.starts_with("m.") {
                return None;
            }
            Some(json!({
                "sender": encryption_info.sender.as_str(),
                "sender_device": sender_device.as_str(),
                "event": { "type": event_type, "content": event.get("content")? },
            }))
        })
        .collect()
}

impl Machine {
    /// Of the devices named, the users with a device the machine does not know (a JSON array).
    pub fn users_with_unknown_devices(&self, devices_json: &str) -> Result<String> {
        shielded(|| {
            let wanted = devices(devices_json)?;
            let mut users: Vec<String> = Vec::new();
            for (user, device) in &wanted {
                let known = block_on(self.inner.get_device(user, device, None))
                    .map_err(context("the devices cannot be read"))?;
                if known.is_none() && !users.iter().any(|u| u == user.as_str()) {
                    users.push(user.to_string());
                }
            }
            Ok(Value::from(users).to_string())
        })
    }

    /// A keys query for these users (a JSON array of user ids), whether they are tracked or
    /// not: {"id", "kind": "keys_query", "body"}. Its answer is handed back as any other.
    pub fn keys_query_for_users(&self, users_json: &str) -> Result<String> {
        shielded(|| {
            let value: Value = serde_json::from_str(users_json).map_err(context("user ids"))?;
            let users = value
                .as_array()
                .ok_or("user ids: not an array")?
                .iter()
                .map(|item| {
                    UserId::parse(item.as_str().ok_or("user ids: not a string")?)
                        .map_err(context("user id"))
                })
                .collect::<Result<Vec<_>>>()?;
            let (id, request) = self
                .inner
                .query_keys_for_users(users.iter().map(|user| user.as_ref()));
            Ok(json!({ "id": id.to_string(), "kind": "keys_query", "body": keys_query(&request)? })
                .to_string())
        })
    }

    /// Encrypts `content_json` of `event_type` with Olm for each of the devices named. Answers
    /// {"request": the to-device request of `m.room.encrypted` messages (kind "to_device"),
    /// or null, "sent_to": [devices], "left_out": [devices]}; a device is left out when the
    /// machine does not know it, has no Olm session with it, or refuses to encrypt for it.
    pub fn encrypt_to_devices(
        &self,
        event_type: &str,
        content_json: &str,
        devices_json: &str,
    ) -> Result<String> {
        shielded(|| {
            let wanted = devices(devices_json)?;
            let content: Value =
                serde_json::from_str(content_json).map_err(context("to-device content"))?;
            let mut messages: BTreeMap<String, Map<String, Value>> = BTreeMap::new();
            let mut sent_to = Vec::new();
            let mut left_out = Vec::new();
            for (user, device_id) in &wanted {
                let device = block_on(self.inner.get_device(user, device_id, None))
                    .map_err(context("the devices cannot be read"))?;
                let Some(device) = device else {
                    left_out.push(address(user, device_id));
                    continue;
                };
                let encrypted = block_on(device.encrypt_event_raw(
                    event_type,
                    &content,
                    CollectStrategy::AllDevices,
                ));
                match encrypted {
                    Ok(raw) => {
                        let value: Value = serde_json::from_str(raw.json().get())
                            .map_err(context("encrypted content"))?;
                        messages
                            .entry(user.to_string())
                            .or_default()
                            .insert(device_id.to_string(), value);
                        sent_to.push(address(user, device_id));
                    }
                    Err(OlmError::MissingSession) | Err(OlmError::Withheld(_)) => {
                        left_out.push(address(user, device_id));
                    }
                    Err(error) => return Err(format!("the message cannot be encrypted: {error}")),
                }
            }
            let request = if messages.is_empty() {
                Value::Null
            } else {
                let txn_id = TransactionId::new();
                json!({
                    "id": txn_id.to_string(),
                    "kind": "to_device",
                    "event_type": "m.room.encrypted",
                    "txn_id": txn_id.to_string(),
                    "body": { "messages": messages },
                })
            };
            Ok(json!({ "request": request, "sent_to": sent_to, "left_out": left_out }).to_string())
        })
    }
}
