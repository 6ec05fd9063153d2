fn main() {
    cxx_build::bridge("src/lib.rs")
        .std("c++20")
        .compile("halvorsine_crypto_bridge_cxx");
    println!("cargo:rerun-if-changed=src/lib.rs");
}
