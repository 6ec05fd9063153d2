use matrix_sdk_common::deserialized_responses::{
    UnableToDecryptInfo, UnableToDecryptReason, VerificationLevel, WithheldCode,
};
use matrix_sdk_crypto::{DecryptionSettings, OlmMachine, RoomEventDecryptionResult};
use ruma::RoomId;
use ruma::serde::Raw;
use serde_json::{Value, json};

use crate::errors::{Result, context};
use crate::runtime::block_on;

/// Why an event could not be decrypted, in the words the timeline uses. A missing key of a
/// message older than this device is "historical": the device never could have received it,
/// and only the key backup (or a verified device's key sharing) can bring it.
fn cause(machine: &OlmMachine, info: &UnableToDecryptInfo, event: &Value) -> &'static str {
    match &info.reason {
        UnableToDecryptReason::MissingMegolmSession {
            withheld_code: Some(code),
        } => match code {
            WithheldCode::Unverified => "withheldForUnverifiedOrInsecureDevice",
            _ => "withheldBySender",
        },
        UnableToDecryptReason::MissingMegolmSession {
            withheld_code: None,
        }
        | UnableToDecryptReason::UnknownMegolmMessageIndex => historical_cause(machine, event),
        UnableToDecryptReason::SenderIdentityNotTrusted(level) => match level {
            VerificationLevel::VerificationViolation => "verificationViolation",
            VerificationLevel::UnsignedDevice => "unsignedDevice",
            VerificationLevel::None(_) => "unknownDevice",
            _ => "unknown",
        },
        _ => "unknown",
    }
}

fn historical_cause(machine: &OlmMachine, event: &Value) -> &'static str {
    let sent = event.get("origin_server_ts").and_then(Value::as_u64);
    let created: u64 = machine.device_creation_time().get().into();
    if !sent.is_some_and(|sent| sent < created) {
        return "unknown";
    }
    block_on(async {
        if !machine.backup_machine().enabled().await {
            return "historicalMessageAndBackupIsDisabled";
        }
        let own = machine
            .get_device(machine.user_id(), machine.device_id(), None)
            .await;
        match own {
            Ok(Some(device)) if device.is_cross_signing_trusted() => "unknown",
            _ => "historicalMessageAndDeviceIsUnverified",
        }
    })
}

pub fn decrypt(
    machine: &OlmMachine,
    room_id: &RoomId,
    event_json: &str,
    settings: &DecryptionSettings,
) -> Result<String> {
    let event: Value = serde_json::from_str(event_json).map_err(context("event"))?;
    if !event.is_object() {
        return Err("event: not a JSON object".into());
    }
    let raw = Raw::from_json_string(event_json.to_string()).map_err(context("event"))?;
    let result = block_on(machine.try_decrypt_room_event(&raw, room_id, settings))
        .map_err(context("the event cannot be decrypted"))?;
    Ok(match result {
        RoomEventDecryptionResult::Decrypted(decrypted) => {
            let inner: Value = serde_json::from_str(decrypted.event.json().get())
                .map_err(context("decrypted event"))?;
            json!({ "event": inner })
        }
        RoomEventDecryptionResult::UnableToDecrypt(info) => json!({
            "utd": { "session_id": info.session_id, "cause": cause(machine, &info, &event) }
        }),
    }
    .to_string())
}
