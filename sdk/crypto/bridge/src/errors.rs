//! Every failure crosses to C++ as a text (cxx turns it into an exception there). Texts name
//! what failed, never a key or any other secret.

pub type Result<T> = std::result::Result<T, String>;

/// Prefixes an error with what was being done.
pub fn context<E: std::fmt::Display>(what: &str) -> impl FnOnce(E) -> String + '_ {
    move |e| format!("{what}: {e}")
}

/// Runs one bridge call, turning a panic of the machine (it asserts some preconditions, such as
/// a room key having been shared before encrypting) into an error: a panic must never cross
/// into C++.
pub fn shielded<T>(call: impl FnOnce() -> Result<T>) -> Result<T> {
    match std::panic::catch_unwind(std::panic::AssertUnwindSafe(call)) {
        Ok(result) => result,
        Err(panic) => {
            let text = panic
                .downcast_ref::<&str>()
                .map(|s| s.to_string())
                .or_else(|| panic.downcast_ref::<String>().cloned())
                .unwrap_or_else(|| "unknown failure".to_string());
            Err(format!("the encryption machine failed: {text}"))
        }
    }
}
