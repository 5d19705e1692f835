#[rustfmt::skip] #[allow(dead_code, clippy::all)] #[cfg_attr(test, derive(Debug))] #[non_exhaustive] pub struct S { #[allow(unused)] a: u8 }
