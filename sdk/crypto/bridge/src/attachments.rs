use std::io::{Cursor, Read};

use matrix_sdk_crypto::{AttachmentDecryptor, AttachmentEncryptor, MediaEncryptionInfo};

use crate::EncryptedAttachment;
use crate::errors::{Result, context, shielded};

pub fn encrypt_attachment(data: &[u8]) -> Result<EncryptedAttachment> {
    shielded(|| encrypt(data))
}

/// Fails, yielding nothing, when the ciphertext's hash is not the one the info names.
pub fn decrypt_attachment(ciphertext: &[u8], info_json: &str) -> Result<Vec<u8>> {
    shielded(|| decrypt(ciphertext, info_json))
}

fn encrypt(data: &[u8]) -> Result<EncryptedAttachment> {
    let mut reader = Cursor::new(data);
    let mut encryptor = AttachmentEncryptor::new(&mut reader);
    let mut ciphertext = Vec::with_capacity(data.len());
    encryptor
        .read_to_end(&mut ciphertext)
        .map_err(context("the attachment cannot be encrypted"))?;
    let info = encryptor.finish();
    let info_json = serde_json::to_string(&info).map_err(context("attachment info"))?;
    Ok(EncryptedAttachment {
        ciphertext,
        info_json,
    })
}

fn decrypt(ciphertext: &[u8], info_json: &str) -> Result<Vec<u8>> {
    let info: MediaEncryptionInfo =
        serde_json::from_str(info_json).map_err(context("encrypted file"))?;
    let mut reader = Cursor::new(ciphertext);
    let mut decryptor = AttachmentDecryptor::new(&mut reader, info)
        .map_err(context("the attachment cannot be decrypted"))?;
    let mut plain = Vec::with_capacity(ciphertext.len());
    decryptor
        .read_to_end(&mut plain)
        .map_err(context("the attachment cannot be decrypted"))?;
    Ok(plain)
}
