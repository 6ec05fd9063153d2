use std::future::Future;
use std::sync::OnceLock;

use tokio::runtime::{Builder, Runtime};

/// The one runtime on which the machine and its store do their asynchronous work. Callers are
/// threads of the C++ blocking pool, never a thread of this runtime.
fn runtime() -> &'static Runtime {
    static RUNTIME: OnceLock<Runtime> = OnceLock::new();
    RUNTIME.get_or_init(|| {
        Builder::new_multi_thread()
            .worker_threads(2)
            .thread_name("halvorsine-crypto")
            .enable_all()
            .build()
            .expect("the encryption runtime could not start")
    })
}

pub fn block_on<F: Future>(future: F) -> F::Output {
    runtime().block_on(future)
}

/// Makes the runtime current on this thread while the guard lives: the store's connection pool
/// needs it even to close.
pub fn enter() -> tokio::runtime::EnterGuard<'static> {
    runtime().enter()
}
