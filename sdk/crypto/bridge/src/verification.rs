//! Interactive verification: requests to-device and in-room, and the emoji (SAS) flow.
//!
//! The machine does the protocol; this module only names the operations, reads their states as
//! JSON and hands back the messages to send. Only the emoji method is offered: a request never
//! advertises QR codes, and a QR start from the other side is cancelled as an unknown method
//! (the machine would otherwise ignore it and leave the request hanging).

use std::collections::{BTreeMap, HashSet};
use std::sync::Mutex;

use matrix_sdk_crypto::types::requests::OutgoingVerificationRequest;
use matrix_sdk_crypto::{
    CancelInfo, EncryptionSyncChanges, OlmMachine, OtherUserIdentity, Sas, SasState, UserIdentity,
    Verification, VerificationRequest, VerificationRequestState,
};
use ruma::api::client::sync::sync_events::DeviceLists;
use ruma::events::key::verification::VerificationMethod;
use ruma::events::key::verification::cancel::CancelCode;
use ruma::events::{AnyMessageLikeEvent, AnyToDeviceEvent};
use ruma::serde::Raw;
use ruma::{EventId, RoomId, UserId};
use serde_json::{Value, json};

use crate::errors::{Result, context};
use crate::requests;
use crate::runtime::block_on;

fn methods() -> Vec<VerificationMethod> {
    vec![VerificationMethod::SasV1]
}

fn text<'a>(command: &'a Value, key: &str) -> Result<&'a str> {
    command
        .get(key)
        .and_then(Value::as_str)
        .ok_or_else(|| format!("verification command: {key} missing"))
}

fn user<'a>(command: &'a Value) -> Result<&'a UserId> {
    <&UserId>::try_from(text(command, "user_id")?).map_err(context("user id"))
}

fn outgoing(request: &OutgoingVerificationRequest) -> Result<Value> {
    match request {
        OutgoingVerificationRequest::ToDevice(r) => requests::to_device(r.txn_id.as_str(), r),
        OutgoingVerificationRequest::InRoom(r) => requests::room_message(r.txn_id.as_str(), r),
    }
}

fn cancellation(info: &CancelInfo) -> Value {
    json!({ "state": "cancelled", "reason": info.reason(), "by_us": info.cancelled_by_us() })
}

fn request_state(request: &VerificationRequest) -> Value {
    match request.state() {
        VerificationRequestState::Created { .. } => json!({ "state": "created" }),
        VerificationRequestState::Requested { .. } => json!({ "state": "requested" }),
        VerificationRequestState::Ready { .. } => json!({ "state": "ready" }),
        VerificationRequestState::Transitioned { verification, .. } => {
            let method = if sas_of(verification).is_some() {
                "sas"
            } else {
                "other"
            };
            json!({ "state": "transitioned", "method": method })
        }
        VerificationRequestState::Done => json!({ "state": "done" }),
        VerificationRequestState::Cancelled(info) => cancellation(&info),
    }
}

fn sas_state(sas: &Sas) -> Value {
    match sas.state() {
        SasState::Created { .. } => json!({ "state": "created" }),
        SasState::Started { .. } => json!({ "state": "started" }),
        SasState::Accepted { .. } => json!({ "state": "accepted" }),
        SasState::KeysExchanged { emojis, decimals } => {
            let emojis: Vec<Value> = emojis
                .map(|e| {
                    e.emojis
                        .iter()
                        .map(|e| json!({ "symbol": e.symbol, "description": e.description }))
                        .collect()
                })
                .unwrap_or_default();
            json!({
                "state": "keys_exchanged",
                "emojis": emojis,
                "decimals": [decimals.0, decimals.1, decimals.2],
            })
        }
        SasState::Confirmed => json!({ "state": "confirmed" }),
        SasState::Done { .. } => json!({ "state": "done" }),
        SasState::Cancelled(info) => cancellation(&info),
    }
}

#[allow(unreachable_patterns)]
fn sas_of(verification: Verification) -> Option<Box<Sas>> {
    match verification {
        Verification::SasV1(sas) => Some(sas),
        _ => None,
    }
}

fn flow(request: &VerificationRequest, requests: Vec<Value>) -> String {
    json!({
        "flow_id": request.flow_id().as_str(),
        "other_user_id": request.other_user().as_str(),
        "requests": requests,
    })
    .to_string()
}

fn sent(requests: Vec<Value>) -> String {
    json!({ "requests": requests }).to_string()
}

/// The request named by the command's user and flow id.
fn find_request(machine: &OlmMachine, command: &Value) -> Result<VerificationRequest> {
    machine
        .get_verification_request(user(command)?, text(command, "flow_id")?)
        .ok_or_else(|| "unknown verification request".to_string())
}

/// The emoji flow of the request: the one its state names, else (when the caller recorded one
/// earlier) the flow the machine still keeps under the request's id.
fn active_sas(machine: &OlmMachine, command: &Value) -> Result<Option<Box<Sas>>> {
    let request = find_request(machine, command)?;
    if let VerificationRequestState::Transitioned { verification, .. } = request.state() {
        if let Some(sas) = sas_of(verification) {
            return Ok(Some(sas));
        }
    }
    if command.get("use_recorded") != Some(&Value::Bool(true)) {
        return Ok(None);
    }
    Ok(machine
        .get_verification(user(command)?, text(command, "flow_id")?)
        .and_then(sas_of))
}

/// Lets the machine forget the requests and emoji flows that are over, before a new one with
/// the same user begins. The machine takes any request or flow with that user that was not
/// cancelled (a finished one too) for one still running, and cancels both it and the new one;
/// it forgets finished ones only while taking a sync's to-device changes, which an in-room
/// verification never brings. Without this, a second in-room verification between the same
/// two users was cancelled as soon as it began.
async fn forget_finished(machine: &OlmMachine) -> Result<()> {
    let no_device_changes = DeviceLists::new();
    let no_key_counts = BTreeMap::new();
    let nothing = EncryptionSyncChanges {
        to_device_events: Vec::new(),
        changed_devices: &no_device_changes,
        one_time_keys_counts: &no_key_counts,
        unused_fallback_keys: None,
        next_batch_token: None,
    };
    machine
        .receive_sync_changes(nothing, &crate::machine::decryption_settings(0))
        .await
        .map_err(context("the finished verifications cannot be forgotten"))?;
    Ok(())
}

/// Whether the op begins a request or an emoji flow on this side.
fn begins_verification(op: &str) -> bool {
    matches!(
        op,
        "request_self" | "request_device" | "request_user" | "start_sas"
    )
}

/// The cross-signing identity of the other user the command names.
async fn other_identity(machine: &OlmMachine, command: &Value) -> Result<OtherUserIdentity> {
    let identity = machine
        .get_identity(user(command)?, None)
        .await
        .map_err(context("the user's identity cannot be read"))?;
    match identity {
        Some(UserIdentity::Other(identity)) => Ok(identity),
        _ => Err("they haven't set up cross-signing".to_string()),
    }
}

/// The request's state, where a waiting in-room request that another session of this account
/// answered reads as cancelled: the machine follows only the other party's answers in a room.
fn request_state_here(
    request: &VerificationRequest,
    answered_elsewhere: &Mutex<HashSet<String>>,
) -> Value {
    let state = request_state(request);
    let answered = answered_elsewhere
        .lock()
        .map(|flows| flows.contains(request.flow_id().as_str()))
        .unwrap_or(false);
    if answered && state["state"] == "requested" {
        return json!({
            "state": "cancelled",
            "reason": "The request was answered by another session of this account.",
            "by_us": false,
        });
    }
    state
}

/// The flow id of an in-room request that another session of this account answered (ready,
/// started or declined) with the event.
fn answered_by_other_session(machine: &OlmMachine, event: &Value) -> Option<String> {
    let answer = matches!(
        event.get("type")?.as_str()?,
        "m.key.verification.ready" | "m.key.verification.start" | "m.key.verification.cancel"
    );
    if !answer || event.get("sender")?.as_str()? != machine.user_id().as_str() {
        return None;
    }
    let content = event.get("content")?;
    if content.get("from_device").and_then(Value::as_str) == Some(machine.device_id().as_str()) {
        return None;
    }
    Some(
        content
            .get("m.relates_to")?
            .get("event_id")?
            .as_str()?
            .to_string(),
    )
}

pub fn run(
    machine: &OlmMachine,
    answered_elsewhere: &Mutex<HashSet<String>>,
    command_json: &str,
) -> Result<String> {
    let command: Value =
        serde_json::from_str(command_json).map_err(context("verification command"))?;
    let op = text(&command, "op")?;
    block_on(async {
        if begins_verification(op) {
            forget_finished(machine).await?;
        }
        match op {
            "request_self" => {
                let identity = machine
                    .get_identity(machine.user_id(), None)
                    .await
                    .map_err(context("the own identity cannot be read"))?;
                let Some(UserIdentity::Own(identity)) = identity else {
                    return Err("this account has no cross-signing identity yet".to_string());
                };
                let (request, message) = identity
                    .request_verification_with_methods(methods())
                    .await
                    .map_err(context("the verification cannot be requested"))?;
                Ok(flow(&request, vec![outgoing(&message)?]))
            }
            "request_device" => {
                let device_id = text(&command, "device_id")?;
                let device = machine
                    .get_device(machine.user_id(), device_id.into(), None)
                    .await
                    .map_err(context("the device cannot be read"))?;
                let Some(device) = device else {
                    return Ok(json!({ "unknown_device": true }).to_string());
                };
                let (request, message) = device.request_verification_with_methods(methods());
                Ok(flow(&request, vec![outgoing(&message)?]))
            }
            "user_request_content" => {
                let identity = other_identity(machine, &command).await?;
                let content = identity.verification_request_content(Some(methods()));
                let content = serde_json::to_value(&content).map_err(context("request content"))?;
                Ok(json!({ "content": content }).to_string())
            }
            "request_user" => {
                let identity = other_identity(machine, &command).await?;
                let room_id =
                    <&RoomId>::try_from(text(&command, "room_id")?).map_err(context("room id"))?;
                let event_id = <&EventId>::try_from(text(&command, "event_id")?)
                    .map_err(context("event id"))?;
                let request = identity.request_verification(room_id, event_id, Some(methods()));
                Ok(flow(&request, Vec::new()))
            }
            "state" => {
                let Some(request) =
                    machine.get_verification_request(user(&command)?, text(&command, "flow_id")?)
                else {
                    return Ok(json!({ "request": null, "sas": null }).to_string());
                };
                let sas = machine
                    .get_verification(user(&command)?, text(&command, "flow_id")?)
                    .and_then(sas_of);
                Ok(json!({
                    "request": request_state_here(&request, answered_elsewhere),
                    "sas": sas.as_deref().map(sas_state),
                })
                .to_string())
            }
            "accept" => {
                let request = find_request(machine, &command)?;
                let message = request.accept_with_methods(methods());
                Ok(sent(message.iter().map(outgoing).collect::<Result<_>>()?))
            }
            "start_sas" => {
                let request = find_request(machine, &command)?;
                let started = request
                    .start_sas()
                    .await
                    .map_err(context("the emoji verification cannot be started"))?;
                match started {
                    None => Ok(json!({ "unavailable": true }).to_string()),
                    Some((_, message)) => Ok(sent(vec![outgoing(&message)?])),
                }
            }
            "cancel_request" => {
                let request = find_request(machine, &command)?;
                Ok(sent(
                    request
                        .cancel()
                        .iter()
                        .map(outgoing)
                        .collect::<Result<_>>()?,
                ))
            }
            "accept_sas" | "confirm" | "mismatch" | "cancel_sas" => {
                let Some(sas) = active_sas(machine, &command)? else {
                    return Ok(json!({ "no_sas": true }).to_string());
                };
                let mut items = Vec::new();
                match op {
                    "accept_sas" => {
                        if let Some(message) = sas.accept() {
                            items.push(outgoing(&message)?);
                        }
                    }
                    "confirm" => {
                        let (messages, signatures) = sas
                            .confirm()
                            .await
                            .map_err(context("the verification cannot be confirmed"))?;
                        for message in &messages {
                            items.push(outgoing(message)?);
                        }
                        if let Some(signatures) = &signatures {
                            items.push(requests::signature_upload_request(signatures)?);
                        }
                    }
                    "mismatch" => {
                        if let Some(message) = sas.cancel_with_code(CancelCode::MismatchedSas) {
                            items.push(outgoing(&message)?);
                        }
                    }
                    _ => {
                        if let Some(message) = sas.cancel() {
                            items.push(outgoing(&message)?);
                        }
                    }
                }
                Ok(sent(items))
            }
            other => Err(format!("unknown verification command {other:?}")),
        }
    })
}

/// The start message's method, when the event starts a verification by another method than
/// the emoji one.
fn foreign_start(event: &Value) -> bool {
    let method = event
        .get("content")
        .and_then(|c| c.get("method"))
        .and_then(Value::as_str);
    event.get("type").and_then(Value::as_str) == Some("m.key.verification.start")
        && method.is_some_and(|m| m != "m.sas.v1")
}

/// Cancels a request that the other side moved to a method this side never offered: the
/// cancellation carries `m.unknown_method`. The message goes out with the next outgoing
/// requests.
fn cancel_foreign_start(
    machine: &OlmMachine,
    pending: &Mutex<Vec<Value>>,
    sender: &str,
    flow_id: &str,
) -> Result<()> {
    let Ok(sender) = <&UserId>::try_from(sender) else {
        return Ok(());
    };
    let Some(request) = machine.get_verification_request(sender, flow_id) else {
        return Ok(());
    };
    if let Some(message) = request.cancel() {
        let mut message = outgoing(&message)?;
        rewrite_cancel_code(&mut message["body"]);
        pending
            .lock()
            .map_err(|_| "the pending requests are poisoned".to_string())?
            .push(message);
    }
    Ok(())
}

fn rewrite_cancel_code(value: &mut Value) {
    match value {
        Value::Object(map) => {
            if map.get("code").and_then(Value::as_str) == Some("m.user") {
                map.insert("code".into(), json!("m.unknown_method"));
                map.insert("reason".into(), json!("Unknown method"));
            }
            map.values_mut().for_each(rewrite_cancel_code);
        }
        Value::Array(items) => items.iter_mut().for_each(rewrite_cancel_code),
        _ => {}
    }
}

/// Before the machine takes the to-device events: the QR starts among them, as (sender,
/// transaction id).
pub fn foreign_starts(events: &[Raw<AnyToDeviceEvent>]) -> Vec<(String, String)> {
    events
        .iter()
        .filter_map(|raw| serde_json::from_str::<Value>(raw.json().get()).ok())
        .filter(foreign_start)
        .filter_map(|event| {
            Some((
                event.get("sender")?.as_str()?.to_string(),
                event
                    .get("content")?
                    .get("transaction_id")?
                    .as_str()?
                    .to_string(),
            ))
        })
        .collect()
}

pub fn cancel_foreign_starts(
    machine: &OlmMachine,
    pending: &Mutex<Vec<Value>>,
    starts: &[(String, String)],
) -> Result<()> {
    for (sender, flow_id) in starts {
        cancel_foreign_start(machine, pending, sender, flow_id)?;
    }
    Ok(())
}

/// The verification requests among the to-device events that the machine now knows, as
/// {"user_id", "flow_id"}.
pub fn incoming_requests(machine: &OlmMachine, events: &[Raw<AnyToDeviceEvent>]) -> Vec<Value> {
    events
        .iter()
        .filter_map(|raw| serde_json::from_str::<Value>(raw.json().get()).ok())
        .filter(|event| {
            event.get("type").and_then(Value::as_str) == Some("m.key.verification.request")
        })
        .filter_map(|event| {
            let sender = event.get("sender")?.as_str()?;
            let flow_id = event.get("content")?.get("transaction_id")?.as_str()?;
            let known =
                machine.get_verification_request(<&UserId>::try_from(sender).ok()?, flow_id);
            known.map(|_| json!({ "user_id": sender, "flow_id": flow_id }))
        })
        .collect()
}

/// Takes one room event of a verification (decrypted, or sent in the clear). Answers
/// {"request": {"user_id", "flow_id"} or null}: the incoming request it made, if any.
pub fn receive_room_event(
    machine: &OlmMachine,
    pending: &Mutex<Vec<Value>>,
    answered_elsewhere: &Mutex<HashSet<String>>,
    room_id: &str,
    event_json: &str,
) -> Result<String> {
    let mut event: Value = serde_json::from_str(event_json).map_err(context("room event"))?;
    if event.get("room_id").is_none() {
        event["room_id"] = json!(room_id);
    }
    let is_request = event.get("type").and_then(Value::as_str) == Some("m.room.message")
        && event
            .get("content")
            .and_then(|c| c.get("msgtype"))
            .and_then(Value::as_str)
            == Some("m.key.verification.request");
    // A request in a shared room that names someone else is none of this account's business.
    let addressed = event
        .get("content")
        .and_then(|c| c.get("to"))
        .and_then(Value::as_str);
    if is_request && addressed != Some(machine.user_id().as_str()) {
        return Ok(json!({ "request": null }).to_string());
    }
    let sender = event
        .get("sender")
        .and_then(Value::as_str)
        .unwrap_or_default();
    if is_request {
        // The machine drops a request from a device it does not know: the caller queries the
        // sender's keys first and hands the event over again.
        let from_device = event
            .get("content")
            .and_then(|c| c.get("from_device"))
            .and_then(Value::as_str)
            .unwrap_or_default();
        let sender_id = <&UserId>::try_from(sender).map_err(context("sender"))?;
        let known = block_on(machine.get_device(sender_id, from_device.into(), None))
            .map_err(context("the sender's device cannot be read"))?;
        if known.is_none() {
            return Ok(json!({ "request": null, "unknown_device": true }).to_string());
        }
    }
    let parsed: AnyMessageLikeEvent =
        serde_json::from_value(event.clone()).map_err(context("verification event"))?;
    if let Some(flow_id) = answered_by_other_session(machine, &event) {
        answered_elsewhere
            .lock()
            .map_err(|_| "the answered requests are poisoned".to_string())?
            .insert(flow_id);
    }
    let event_type = event.get("type").and_then(Value::as_str);
    if is_request || event_type == Some("m.key.verification.start") {
        block_on(forget_finished(machine))?;
    }
    block_on(machine.receive_verification_event(&parsed))
        .map_err(context("the verification event cannot be taken"))?;
    if foreign_start(&event) {
        let flow_id = event
            .get("content")
            .and_then(|c| c.get("m.relates_to"))
            .and_then(|r| r.get("event_id"))
            .and_then(Value::as_str)
            .unwrap_or_default();
        cancel_foreign_start(machine, pending, sender, flow_id)?;
    }
    let event_id = event
        .get("event_id")
        .and_then(Value::as_str)
        .unwrap_or_default();
    let known = is_request
        && <&UserId>::try_from(sender)
            .ok()
            .and_then(|s| machine.get_verification_request(s, event_id))
            .is_some();
    Ok(if known {
        json!({ "request": { "user_id": sender, "flow_id": event_id } }).to_string()
    } else {
        json!({ "request": null }).to_string()
    })
}
