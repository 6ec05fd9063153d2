//! Outgoing requests as JSON for the C++ side, and the homeserver's answers back.
//!
//! Each request is {"id", "kind", "body", ...} where `kind` names the endpoint and the other
//! members are the values the C++ side puts into the path or the query through its own path
//! builder (no path is made here):
//! - "keys_upload", "keys_query", "keys_claim", "signature_upload", "signing_keys_upload":
//!   POST with `body`;
//! - "to_device": PUT with "event_type" and "txn_id" in the path;
//! - "room_message": PUT with "room_id", "event_type" and "txn_id" in the path;
//! - "keys_backup" (from `backup_request`): PUT with "version" in the query.

use std::time::Duration;

use crate::errors::{Result, context};
use matrix_sdk_crypto::CrossSigningBootstrapRequests;
use matrix_sdk_crypto::types::requests::{
    AnyIncomingResponse, AnyOutgoingRequest, KeysQueryRequest, OutgoingRequest, RoomMessageRequest,
    ToDeviceRequest, UploadSigningKeysRequest,
};
use ruma::api::IncomingResponse;
use ruma::api::client::{
    backup::add_backup_keys::v3::Response as KeysBackupResponse,
    keys::{
        claim_keys::v3::{Request as KeysClaimRequest, Response as KeysClaimResponse},
        get_keys::v3::Response as KeysQueryResponse,
        upload_keys::v3::{Request as KeysUploadRequest, Response as KeysUploadResponse},
        upload_signatures::v3::{
            Request as SignatureUploadRequest, Response as SignatureUploadResponse,
        },
        upload_signing_keys::v3::Response as SigningKeysUploadResponse,
    },
    message::send_message_event::v3::Response as RoomMessageResponse,
    to_device::send_event_to_device::v3::Response as ToDeviceResponse,
};
use ruma::events::MessageLikeEventContent;
use serde_json::{Map, Value, json};

fn timeout_ms(timeout: Option<Duration>) -> Option<u64> {
    timeout.map(|t| t.as_millis() as u64)
}

fn to_value<T: serde::Serialize>(what: &str, value: &T) -> Result<Value> {
    serde_json::to_value(value).map_err(context(what))
}

fn keys_upload(r: &KeysUploadRequest) -> Result<Value> {
    let mut body = Map::new();
    if let Some(keys) = &r.device_keys {
        body.insert("device_keys".into(), to_value("device keys", keys)?);
    }
    if !r.one_time_keys.is_empty() {
        body.insert(
            "one_time_keys".into(),
            to_value("one-time keys", &r.one_time_keys)?,
        );
    }
    if !r.fallback_keys.is_empty() {
        body.insert(
            "fallback_keys".into(),
            to_value("fallback keys", &r.fallback_keys)?,
        );
    }
    Ok(Value::Object(body))
}

pub fn keys_query(r: &KeysQueryRequest) -> Result<Value> {
    let mut body = json!({ "device_keys": to_value("users", &r.device_keys)? });
    if let Some(ms) = timeout_ms(r.timeout) {
        body["timeout"] = json!(ms);
    }
    Ok(body)
}

pub fn keys_claim(r: &KeysClaimRequest) -> Result<Value> {
    let mut body = json!({ "one_time_keys": to_value("devices", &r.one_time_keys)? });
    if let Some(ms) = timeout_ms(r.timeout) {
        body["timeout"] = json!(ms);
    }
    Ok(body)
}

fn signature_upload(r: &SignatureUploadRequest) -> Result<Value> {
    to_value("signatures", &r.signed_keys)
}

pub fn to_device(id: &str, r: &ToDeviceRequest) -> Result<Value> {
    Ok(json!({
        "id": id,
        "kind": "to_device",
        "event_type": r.event_type.to_string(),
        "txn_id": r.txn_id.to_string(),
        "body": { "messages": to_value("to-device messages", &r.messages)? },
    }))
}

pub fn room_message(id: &str, r: &RoomMessageRequest) -> Result<Value> {
    Ok(json!({
        "id": id,
        "kind": "room_message",
        "room_id": r.room_id.to_string(),
        "event_type": r.content.event_type().to_string(),
        "txn_id": r.txn_id.to_string(),
        "body": to_value("room message", &r.content)?,
    }))
}

/// The upload of a new cross-signing identity's public keys. It has no id of the machine's: any
/// id marks it as sent.
pub fn signing_keys_upload(r: &UploadSigningKeysRequest) -> Result<Value> {
    let mut body = Map::new();
    for (key, value) in [
        ("master_key", &r.master_key),
        ("self_signing_key", &r.self_signing_key),
        ("user_signing_key", &r.user_signing_key),
    ] {
        if let Some(value) = value {
            body.insert(key.into(), to_value("cross-signing key", value)?);
        }
    }
    Ok(plain(
        "cross-signing",
        "signing_keys_upload",
        Value::Object(body),
    ))
}

/// The signatures of a new cross-signing identity over this device.
pub fn signature_upload_request(r: &SignatureUploadRequest) -> Result<Value> {
    Ok(plain(
        "cross-signing-signatures",
        "signature_upload",
        signature_upload(r)?,
    ))
}

/// The requests that publish a new cross-signing identity, in order: the device keys when this
/// device never uploaded them, the public keys, the signatures.
pub fn cross_signing_bootstrap(bootstrap: &CrossSigningBootstrapRequests) -> Result<Vec<Value>> {
    let mut items = Vec::new();
    if let Some(upload) = &bootstrap.upload_keys_req {
        items.push(outgoing(upload)?);
    }
    items.push(signing_keys_upload(&bootstrap.upload_signing_keys_req)?);
    items.push(signature_upload_request(&bootstrap.upload_signatures_req)?);
    Ok(items)
}

fn plain(id: &str, kind: &str, body: Value) -> Value {
    json!({ "id": id, "kind": kind, "body": body })
}

pub fn outgoing(request: &OutgoingRequest) -> Result<Value> {
    let id = request.request_id().to_string();
    match request.request() {
        AnyOutgoingRequest::KeysUpload(r) => Ok(plain(&id, "keys_upload", keys_upload(r)?)),
        AnyOutgoingRequest::KeysQuery(r) => Ok(plain(&id, "keys_query", keys_query(r)?)),
        AnyOutgoingRequest::KeysClaim(r) => Ok(plain(&id, "keys_claim", keys_claim(r)?)),
        AnyOutgoingRequest::SignatureUpload(r) => {
            Ok(plain(&id, "signature_upload", signature_upload(r)?))
        }
        AnyOutgoingRequest::ToDeviceRequest(r) => to_device(&id, r),
        AnyOutgoingRequest::RoomMessage(r) => room_message(&id, r),
    }
}

fn parse<R: IncomingResponse>(kind: &str, body: &str) -> Result<R> {
    let response = http::Response::builder()
        .status(200)
        .header("content-type", "application/json")
        .body(body.as_bytes().to_vec())
        .map_err(context("response"))?;
    R::try_from_http_response(response)
        .map_err(|e| format!("the {kind} response is malformed: {e}"))
}

/// The parsed answer to one request, ready for `mark_request_as_sent`.
pub enum Incoming {
    KeysUpload(KeysUploadResponse),
    KeysQuery(KeysQueryResponse),
    KeysClaim(KeysClaimResponse),
    ToDevice(ToDeviceResponse),
    SignatureUpload(SignatureUploadResponse),
    SigningKeysUpload(SigningKeysUploadResponse),
    RoomMessage(RoomMessageResponse),
    KeysBackup(KeysBackupResponse),
}

impl Incoming {
    pub fn parse(kind: &str, body: &str) -> Result<Self> {
        Ok(match kind {
            "keys_upload" => Incoming::KeysUpload(parse(kind, body)?),
            "keys_query" => Incoming::KeysQuery(parse(kind, body)?),
            "keys_claim" => Incoming::KeysClaim(parse(kind, body)?),
            "to_device" => Incoming::ToDevice(parse(kind, body)?),
            "signature_upload" => Incoming::SignatureUpload(parse(kind, body)?),
            "signing_keys_upload" => Incoming::SigningKeysUpload(parse(kind, body)?),
            "room_message" => Incoming::RoomMessage(parse(kind, body)?),
            "keys_backup" => Incoming::KeysBackup(parse(kind, body)?),
            other => return Err(format!("unknown request kind {other:?}")),
        })
    }

    pub fn as_any(&self) -> AnyIncomingResponse<'_> {
        match self {
            Incoming::KeysUpload(r) => r.into(),
            Incoming::KeysQuery(r) => r.into(),
            Incoming::KeysClaim(r) => r.into(),
            Incoming::ToDevice(r) => r.into(),
            Incoming::SignatureUpload(r) => r.into(),
            Incoming::SigningKeysUpload(r) => AnyIncomingResponse::SigningKeysUpload(r),
            Incoming::RoomMessage(r) => r.into(),
            Incoming::KeysBackup(r) => r.into(),
        }
    }
}
