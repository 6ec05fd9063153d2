//! A new cross-signing identity for an account that already has one, in two steps: the new
//! keys are made and the requests that publish them answered; the server may refuse the upload
//! until the user re-authenticates. Until the caller says the upload was accepted, the identity
//! held before stays at hand, and giving the reset up puts it back, so that a reset abandoned at
//! the password prompt leaves this device as it was.

use matrix_sdk_crypto::UserIdentityData;
use matrix_sdk_crypto::store::types::{Changes, CrossSigningKeyExport, IdentityChanges};
use serde_json::json;

use crate::errors::{Result, context};
use crate::machine::Machine;
use crate::requests;
use crate::runtime::block_on;

/// What the device held before a reset began.
pub(crate) struct IdentitySnapshot {
    keys: Option<CrossSigningKeyExport>,
    public: Option<UserIdentityData>,
}

impl Machine {
    /// Makes a new identity in place of the current one and answers the requests that publish
    /// it, in order: {"requests": [a keys upload, "signing_keys_upload", "signature_upload"]}.
    pub(crate) fn start_identity_reset(&self) -> Result<String> {
        block_on(async {
            let own = self.inner.user_id();
            let keys = self
                .inner
                .export_cross_signing_keys()
                .await
                .map_err(context("the cross-signing keys cannot be read"))?;
            let public = self
                .inner
                .store()
                .get_user_identity(own)
                .await
                .map_err(context("the own identity cannot be read"))?;
            *self
                .identity_snapshot
                .lock()
                .map_err(context("identity snapshot"))? = Some(IdentitySnapshot { keys, public });
            let bootstrap = self
                .inner
                .bootstrap_cross_signing(true)
                .await
                .map_err(context("a new cross-signing identity cannot be made"))?;
            let items = requests::cross_signing_bootstrap(&bootstrap)?;
            Ok(json!({ "requests": items }).to_string())
        })
    }

    /// The server accepted the new identity: the one held before is let go.
    pub(crate) fn keep_identity_reset(&self) -> Result<String> {
        self.identity_snapshot
            .lock()
            .map_err(context("identity snapshot"))?
            .take();
        Ok("{}".to_string())
    }

    /// The reset was given up before the server accepted it: the identity held before comes
    /// back (its public keys and the private keys this device had). Where this device lacked
    /// some of the private keys, its next key query brings the server's identity again, which
    /// drops the new keys that no longer match it.
    pub(crate) fn abandon_identity_reset(&self) -> Result<String> {
        let Some(snapshot) = self
            .identity_snapshot
            .lock()
            .map_err(context("identity snapshot"))?
            .take()
        else {
            return Ok("{}".to_string());
        };
        block_on(async {
            if let Some(public) = snapshot.public {
                let changes = Changes {
                    identities: IdentityChanges {
                        changed: vec![public],
                        ..Default::default()
                    },
                    ..Default::default()
                };
                self.inner
                    .store()
                    .save_changes(changes)
                    .await
                    .map_err(context("the previous identity cannot be stored"))?;
            }
            let keys = snapshot.keys.unwrap_or(CrossSigningKeyExport {
                master_key: None,
                self_signing_key: None,
                user_signing_key: None,
            });
            let complete = keys.master_key.is_some()
                && keys.self_signing_key.is_some()
                && keys.user_signing_key.is_some();
            if keys.master_key.is_some()
                || keys.self_signing_key.is_some()
                || keys.user_signing_key.is_some()
            {
                self.inner
                    .import_cross_signing_keys(keys)
                    .await
                    .map_err(context(
                        "the previous cross-signing keys cannot be restored",
                    ))?;
            }
            if !complete {
                self.inner
                    .mark_all_tracked_users_as_dirty()
                    .await
                    .map_err(context("the own keys cannot be asked for again"))?;
            }
            Ok("{}".to_string())
        })
    }
}
