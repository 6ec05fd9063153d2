//! Trust in users' cross-signing identities: verified or not, pinned or changed since first
//! seen, and accepting a change. The machine keeps every fact; this module only reads them.

use matrix_sdk_crypto::{OlmMachine, UserIdentity};
use ruma::UserId;
use serde_json::{Value, json};

use crate::errors::{Result, context};
use crate::runtime::block_on;

fn identity(machine: &OlmMachine, user_id: &str) -> Result<Option<UserIdentity>> {
    let user = <&UserId>::try_from(user_id).map_err(context("user id"))?;
    block_on(machine.get_identity(user, None)).map_err(context("the identity cannot be read"))
}

/// The state of a room member's identity: "verified", "pinned", "pinViolation" or
/// "verificationViolation".
fn state(identity: &UserIdentity) -> &'static str {
    if identity.is_verified() {
        "verified"
    } else if identity.has_verification_violation() {
        "verificationViolation"
    } else if matches!(identity, UserIdentity::Other(other) if other.identity_needs_user_approval())
    {
        "pinViolation"
    } else {
        "pinned"
    }
}

pub fn run(machine: &OlmMachine, command_json: &str) -> Result<String> {
    let command: Value = serde_json::from_str(command_json).map_err(context("trust command"))?;
    let user = |key: &str| -> Result<String> {
        command
            .get(key)
            .and_then(Value::as_str)
            .map(str::to_owned)
            .ok_or_else(|| format!("trust command: {key} missing"))
    };
    match command
        .get("op")
        .and_then(Value::as_str)
        .unwrap_or_default()
    {
        // {"has_identity", "verified", "verification_violation"}
        "user_trust" => Ok(match identity(machine, &user("user_id")?)? {
            None => json!({ "has_identity": false, "verified": false,
                            "verification_violation": false }),
            Some(identity) => json!({
                "has_identity": true,
                "verified": identity.is_verified(),
                "verification_violation": identity.has_verification_violation(),
            }),
        }
        .to_string()),
        // Accepts the user's current identity: a formerly verified one loses its verification,
        // any other is pinned. {"unknown": true} without an identity.
        "acknowledge" => {
            let Some(identity) = identity(machine, &user("user_id")?)? else {
                return Ok(json!({ "unknown": true }).to_string());
            };
            if identity.has_verification_violation() {
                block_on(identity.withdraw_verification())
            } else {
                block_on(identity.pin())
            }
            .map_err(context("the identity cannot be accepted"))?;
            Ok(json!({}).to_string())
        }
        // The identity states of these users ({"user_ids": [...]}), users without an identity
        // left out: [{"user_id", "state"}].
        "identity_states" => {
            let mut states = Vec::new();
            for user_id in command
                .get("user_ids")
                .and_then(Value::as_array)
                .into_iter()
                .flatten()
            {
                let Some(user_id) = user_id.as_str() else {
                    continue;
                };
                if let Some(identity) = identity(machine, user_id)? {
                    states.push(json!({ "user_id": user_id, "state": state(&identity) }));
                }
            }
            Ok(Value::Array(states).to_string())
        }
        other => Err(format!("unknown trust command {other:?}")),
    }
}
