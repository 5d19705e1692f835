//! Derives for the numeric traits of `zel_traits`.
//!
//! Every derive here is one line into the expansion core, which is written in
//! C++ and compiled by `build.rs`; this crate only carries tokens across.
//! Options are given with the `#[zel_traits(...)]` helper attribute.

use proc_macro::TokenStream;

mod frame {
    pub(crate) mod host;
}

use frame::host;

/// The derives in the core's numbering: a variant's position is the number
/// the core receives, so the order must not change.
#[derive(Clone, Copy)]
pub(crate) enum Derive {
    FromPrimitive,
    ToPrimitive,
    ZelOps,
    ZelCast,
    Zero,
    One,
    Zel,
    Float,
    Signed,
    Unsigned,
}

/// Derives `FromPrimitive`.
#[proc_macro_derive(FromPrimitive, attributes(zel_traits))]
pub fn from_primitive(input: TokenStream) -> TokenStream {
    host::expand(Derive::FromPrimitive, input)
}

/// Derives `ToPrimitive`.
#[proc_macro_derive(ToPrimitive, attributes(zel_traits))]
pub fn to_primitive(input: TokenStream) -> TokenStream {
    host::expand(Derive::ToPrimitive, input)
}

/// Derives the arithmetic operators behind `ZelOps`.
#[proc_macro_derive(ZelOps)]
pub fn zel_ops(input: TokenStream) -> TokenStream {
    host::expand(Derive::ZelOps, input)
}

/// Derives `ZelCast`.
#[proc_macro_derive(ZelCast, attributes(zel_traits))]
pub fn zel_cast(input: TokenStream) -> TokenStream {
    host::expand(Derive::ZelCast, input)
}

/// Derives `Zero`.
#[proc_macro_derive(Zero, attributes(zel_traits))]
pub fn zero(input: TokenStream) -> TokenStream {
    host::expand(Derive::Zero, input)
}

/// Derives `One`.
#[proc_macro_derive(One, attributes(zel_traits))]
pub fn one(input: TokenStream) -> TokenStream {
    host::expand(Derive::One, input)
}

/// Derives `Zel`.
#[proc_macro_derive(Zel, attributes(zel_traits))]
pub fn zel(input: TokenStream) -> TokenStream {
    host::expand(Derive::Zel, input)
}

/// Derives `Float`.
#[proc_macro_derive(Float, attributes(zel_traits))]
pub fn float(input: TokenStream) -> TokenStream {
    host::expand(Derive::Float, input)
}

/// Derives `Signed`.
#[proc_macro_derive(Signed, attributes(zel_traits))]
pub fn signed(input: TokenStream) -> TokenStream {
    host::expand(Derive::Signed, input)
}

/// Derives `Unsigned`.
#[proc_macro_derive(Unsigned, attributes(zel_traits))]
pub fn unsigned(input: TokenStream) -> TokenStream {
    host::expand(Derive::Unsigned, input)
}
