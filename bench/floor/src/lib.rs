//! The derive names and helper attributes of `zel_derive`, each returning an
//! empty stream: what the compiler spends to build a derive crate and to call
//! a derive, with no work done inside it.

use proc_macro::TokenStream;

#[proc_macro_derive(FromPrimitive, attributes(zel_traits))]
pub fn from_primitive(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(ToPrimitive, attributes(zel_traits))]
pub fn to_primitive(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(ZelOps)]
pub fn zel_ops(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(ZelCast, attributes(zel_traits))]
pub fn zel_cast(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(Zero, attributes(zel_traits))]
pub fn zero(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(One, attributes(zel_traits))]
pub fn one(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(Zel, attributes(zel_traits))]
pub fn zel(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(Float, attributes(zel_traits))]
pub fn float(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(Signed, attributes(zel_traits))]
pub fn signed(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}

#[proc_macro_derive(Unsigned, attributes(zel_traits))]
pub fn unsigned(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}
