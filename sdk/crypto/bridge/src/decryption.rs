use matrix_sdk_common::deserialized_responses::{UnableToDecryptInfo, UnableToDecryptReason};
use matrix_sdk_crypto::types::events::{CryptoContextInfo, UtdCause};
use matrix_sdk_crypto::{DecryptionSettings, OlmMachine, RoomEventDecryptionResult};
use ruma::RoomId;
use ruma::events::AnySyncTimelineEvent;
use ruma::serde::Raw;
use serde_json::{Value, json};

use crate::errors::{Result, context};
use crate::runtime::block_on;

fn cause_name(cause: UtdCause) -> &'static str {
    #[allow(unreachable_patterns)]
    match cause {
        UtdCause::Unknown => "unknown",
        UtdCause::SentBeforeWeJoined => "sentBeforeWeJoined",
        UtdCause::VerificationViolation => "verificationViolation",
        UtdCause::UnsignedDevice => "unsignedDevice",
        UtdCause::UnknownDevice => "unknownDevice",
        UtdCause::HistoricalMessageAndBackupIsDisabled => "historicalMessageAndBackupIsDisabled",
        UtdCause::WithheldForUnverifiedOrInsecureDevice => "withheldForUnverifiedOrInsecureDevice",
        UtdCause::WithheldBySender => "withheldBySender",
        UtdCause::HistoricalMessageAndDeviceIsUnverified => {
            "historicalMessageAndDeviceIsUnverified"
        }
        _ => "unknown",
    }
}

/// Why an event could not be decrypted, in the words the timeline uses, as the machine's own
/// rules tell it from the event (the membership the server noted on it, its age against this
/// device's) and this device's state (verified, backing up, a backup on the server); "failed"
/// when decrypting itself went wrong rather than a key being missing.
fn cause(
    machine: &OlmMachine,
    info: &UnableToDecryptInfo,
    raw: &Raw<AnySyncTimelineEvent>,
    backup_on_server: bool,
) -> &'static str {
    let context = block_on(async {
        let own = machine
            .get_device(machine.user_id(), machine.device_id(), None)
            .await;
        CryptoContextInfo {
            device_creation_ts: machine.device_creation_time(),
            this_device_is_verified: matches!(own, Ok(Some(device)) if device.is_cross_signing_trusted()),
            backup_exists_on_server: backup_on_server,
            is_backup_configured: machine.backup_machine().enabled().await,
        }
    });
    match UtdCause::determine(raw, context, info) {
        // The key is here (or the event is unreadable whatever key comes): the ciphertext is
        // corrupt or the event malformed, which no waiting mends.
        UtdCause::Unknown if !key_is_missing(info) => "failed",
        cause => cause_name(cause),
    }
}

/// Whether the room key itself is missing (unknown session, or not from this message on), so
/// that the key backup may hold it.
fn key_is_missing(info: &UnableToDecryptInfo) -> bool {
    matches!(
        info.reason,
        UnableToDecryptReason::MissingMegolmSession { .. }
            | UnableToDecryptReason::UnknownMegolmMessageIndex
    )
}

pub fn decrypt(
    machine: &OlmMachine,
    room_id: &RoomId,
    event_json: &str,
    settings: &DecryptionSettings,
    backup_on_server: bool,
) -> Result<String> {
    let event: Value = serde_json::from_str(event_json).map_err(context("event"))?;
    if !event.is_object() {
        return Err("event: not a JSON object".into());
    }
    let raw = Raw::from_json_string(event_json.to_string()).map_err(context("event"))?;
    let timeline_event: Raw<AnySyncTimelineEvent> =
        Raw::from_json_string(event_json.to_string()).map_err(context("event"))?;
    let result = block_on(machine.try_decrypt_room_event(&raw, room_id, settings))
        .map_err(context("the event cannot be decrypted"))?;
    Ok(match result {
        RoomEventDecryptionResult::Decrypted(decrypted) => {
            let inner: Value = serde_json::from_str(decrypted.event.json().get())
                .map_err(context("decrypted event"))?;
            json!({ "event": inner })
        }
        RoomEventDecryptionResult::UnableToDecrypt(info) => json!({
            "utd": {
                "session_id": info.session_id,
                "cause": cause(machine, &info, &timeline_event, backup_on_server),
                "missing_key": key_is_missing(&info),
            }
        }),
    }
    .to_string())
}
