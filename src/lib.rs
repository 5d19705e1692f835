//! Derives for the numeric traits of `zel_traits`.
//!
//! A newtype around a number can take the behaviour of the number inside it
//! with one `#[derive]` line: the operators (`ZelOps`), the identities
//! (`Zero`, `One`), parsing (`Zel`), signs (`Signed`, `Unsigned`), the
//! conversions (`FromPrimitive`, `ToPrimitive`, `ZelCast`) and the whole of
//! `Float`. A unitary enumeration can be read from, and turned back into, an
//! integer (`FromPrimitive`, `ToPrimitive`). Every derived method forwards to
//! the field's type and wraps the answer back into the newtype.
//!
//! # Quick start
//!
//! With `zel_derive` and `zel_traits` both among the `[dependencies]`:
//!
//! ```rust
//! use zel_derive::{Float, FromPrimitive, One, Signed, ToPrimitive, Zel, ZelCast, ZelOps, Zero};
//! use zel_traits::{Float, FromPrimitive, ToPrimitive, Zero};
//!
//! /// A length that behaves like the `f64` inside it.
//! #[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
//! #[derive(ZelOps, Zero, One, Zel, Signed, FromPrimitive, ToPrimitive, ZelCast, Float)]
//! struct Meters(f64);
//!
//! // `Signed` and `Float` want negation too, which no derive provides.
//! impl std::ops::Neg for Meters {
//!     type Output = Meters;
//!     fn neg(self) -> Meters {
//!         Meters(-self.0)
//!     }
//! }
//!
//! /// A direction, numbered by its bearing in degrees.
//! #[derive(Debug, PartialEq, FromPrimitive, ToPrimitive)]
//! enum Heading {
//!     North = 0,
//!     East = 90,
//!     South = 180,
//!     West = 270,
//! }
//!
//! let side = Meters(1.0) + Meters(2.0); // ZelOps
//! let diagonal = side.hypot(Meters(4.0)); // Float
//! assert_eq!(diagonal, Meters(5.0));
//! assert!((diagonal - Meters(5.0)).is_zero()); // Zero
//! assert_eq!(Meters::from_u8(7), Some(Meters(7.0))); // FromPrimitive
//! assert_eq!(Meters(2.9).to_i32(), Some(2)); // ToPrimitive
//! assert_eq!(Meters(-1.0).to_u32(), None);
//!
//! assert_eq!(Heading::from_i64(90), Some(Heading::East));
//! assert_eq!(Heading::from_i64(45), None);
//! assert_eq!(Heading::West.to_u16(), Some(270));
//! ```
//!
//! The derive macros and the traits share their names but not their
//! namespaces, so `use zel_derive::Float;` and `use zel_traits::Float;` sit
//! side by side, as above.
//!
//! # What can be derived
//!
//! | derive                                             | takes                                       |
//! |----------------------------------------------------|---------------------------------------------|
//! | [`ZelOps`], [`Zero`], [`One`], [`Zel`], [`Signed`] | newtypes                                    |
//! | [`Float`], [`ZelCast`]                             | newtypes                                    |
//! | [`FromPrimitive`], [`ToPrimitive`]                 | newtypes and unitary enumerations           |
//! | [`Unsigned`]                                       | any definition (a marker impl; needs `Zel`) |
//!
//! A *newtype* here is a tuple struct with exactly one field, whose type
//! must implement the trait being derived; it may be generic (see [Generic
//! definitions](#generic-definitions)). A *unitary* enumeration has only unit
//! variants, with or without explicit discriminants. The supertraits are not derived for you: `Zel` wants
//! `PartialEq`, `Zero`, `One` and `ZelOps`; `Float` wants `Zel`, `Copy`,
//! `PartialOrd`, `Neg` and `ZelCast`; `ZelCast` wants `ToPrimitive`.
//!
//! # Generic definitions
//!
//! A generic definition gets impls that name its parameters: the impl takes
//! the definition's parameter list without the defaults, names the type with
//! its parameters, and keeps the definition's where clause, to which it adds
//! the bound it forwards to, written on the field's type.
//!
//! ```rust
//! use zel_derive::{One, ZelOps, Zero};
//! use zel_traits::{One, Zero};
//!
//! #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One)]
//! struct Meters<T = f64>(T);
//!
//! let m: Meters = Meters(1.5) + Meters::one();
//! assert_eq!(m, Meters(2.5));
//! assert!(Meters::<i32>::zero().is_zero());
//! ```
//!
//! For `Meters` the derives generate `impl<T> Zero for Meters<T> where T:
//! Zero`, and for `ZelOps` five impls such as `impl<T> Add for Meters<T>
//! where T: Add<Output = T>`. A bound is on the field's type, not on each
//! parameter: `struct W<T>(Wrapping<T>)` asks `Wrapping<T>: Zero`. `One`
//! asks `PartialEq` of the field's type too, since `is_one` compares;
//! `Unsigned`, a marker that forwards nothing, asks its supertrait `Zel` of
//! the type itself, whatever its shape. An enumeration carries its
//! parameters the same way (rustc takes only const parameters on an
//! enumeration of unit variants). Lifetimes, const parameters and
//! attributes on parameters are kept as written.
//!
//! # Errors
//!
//! A definition a derive cannot take is refused at compile time: the derive
//! gives no impls, and the compiler reports the error at its culprit, as it
//! reports its own (the derive expands to a `compile_error!` there). These
//! are all the refusals, each with where its error points; each derive's
//! documentation links here.
//!
//! - `This trait can only be derived for newtypes`, at the derive's name:
//!   a struct that does not have exactly one unnamed field, an enumeration
//!   or a union, given to a derive that takes only newtypes ([`ZelOps`],
//!   [`Zero`], [`One`], [`Zel`], [`Signed`], [`Float`], [`ZelCast`]).
//! - `zel-derive doesn't know how to handle newtypes with named fields yet.
//!   Please use a tuple-style newtype, or submit a PR!`, at the field:
//!   `struct N { x: T }`, given to any derive but [`Unsigned`].
//! - `` `FromPrimitive` can be applied only to enums and newtypes, S is
//!   neither `` (and the same for `ToPrimitive`), at the derive's name: a
//!   struct or union that is not a newtype.
//! - `` `FromPrimitive` can be applied only to unitary enums and newtypes,
//!   E::V is either struct or tuple `` (and the same for `ToPrimitive`), at
//!   the variant: an enumeration with a variant that has fields; the first
//!   such variant is named.
//! - `#[zel_traits] attribute value must be a str` and
//!   `` `"a::b"` is not a valid identifier ``, at the attribute's value (at
//!   the attribute, when it has no `= value`): a bad [helper
//!   attribute](#the-zel_traits-helper-attribute), given to any derive but
//!   [`ZelOps`], which reads none.
//!
//! ```text
//! error: zel-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
//!  --> src/lib.rs:3:5
//!   |
//! 3 |     cents: i64,
//!   |     ^^^^^^^^^^
//! ```
//!
//! A definition with two faults gets one error. The derives that take only
//! newtypes look at the shape first and read the helper attribute after it;
//! [`FromPrimitive`] and [`ToPrimitive`] read the attribute first;
//! [`Unsigned`], whose impl is empty, reads only the attribute. The compiler
//! shows an error once however many derives give it, so a bad attribute
//! read by five derives is one error.
//!
//! A definition whose syntax the derives cannot read gets the parser's
//! error at the offending token in the same way, as does a type nested too
//! deeply ([Known limits](#known-limits)).
//!
//! An error that reads `proc-macro derive panicked` is not about your code:
//! zel_derive panics only for a fault of its own (memory exhausted, or an
//! answer of its core that does not hold together), with a message that
//! says so and asks for a report with the definition being derived.
//!
//! # The `zel_traits` helper attribute
//!
//! By default the generated code reaches the traits through the crate
//! `zel_traits`, declared inside an anonymous constant so that nothing leaks
//! into the module of the type:
//!
//! ```text
//! #[allow(non_upper_case_globals, unused_qualifications)]
//! const _: () = {
//!     #[allow(clippy::useless_attribute)]
//!     #[allow(rust_2018_idioms)]
//!     extern crate zel_traits as _zel_traits;
//!     impl _zel_traits::Zero for Meters { /* ... */ }
//! };
//! ```
//!
//! When the traits are reachable under another name (the dependency is
//! renamed, or another crate re-exports them), say so with
//! `#[zel_traits = "name"]` on the type. The value is a string holding one
//! identifier that resolves where the type is defined ([Known
//! limits](#known-limits) says which words it takes); the impls then name
//! `name::Zero` and so on directly, with no anonymous constant around them.
//!
//! ```rust
//! use zel_derive::{One, Zero};
//! use zel_traits as numbers;
//!
//! #[derive(Debug, PartialEq, Zero, One)]
//! #[zel_traits = "numbers"]
//! struct Count(u32);
//!
//! assert_eq!(<Count as numbers::Zero>::zero(), Count(0));
//! assert!(<Count as numbers::One>::is_one(&Count(1)));
//! ```
//!
//! Every derive but `ZelOps`, which names no trait of `zel_traits`, reads
//! the attribute. The first `#[zel_traits ...]` attribute decides; it must
//! have the `= "..."` form, with a plain or raw string literal:
//!
//! ```compile_fail
//! use zel_derive::Zero;
//!
//! #[derive(Zero)]
//! #[zel_traits(numbers)] // error, at the attribute: #[zel_traits] attribute value must be a str
//! struct Count(u32);
//! ```
//!
//! ```compile_fail
//! use zel_derive::Zero;
//!
//! #[derive(Zero)]
//! #[zel_traits = "zel_traits::inner"] // error, at the string: `"zel_traits::inner"` is not a valid identifier
//! struct Count(u32);
//! ```
//!
//! # Known limits
//!
//! - The generated code binds the names `n`, `other`, `x`, `y`, `s`,
//!   `radix`, `a`, `b` and `base` (parameters and closure arguments), and
//!   `values`, `messages` and `i` in the discriminant check below, with the
//!   mixed-site span. That keeps them apart from your local variables,
//!   but not from items or parameters: rustc looks those names up where the
//!   type is defined whatever the span. A constant, static, unit struct or
//!   tuple struct of one of those lowercase names, in scope where the type
//!   is defined, or a const parameter of the definition named so, turns the
//!   binding into a pattern and the impl fails to compile (``mismatched
//!   types ... `n` is interpreted as a constant, not a new binding``); so
//!   does a type of your own named like a primitive type (`bool`, `str`,
//!   `u64`, ...), which the generated signatures then name instead.
//!   `ZelCast::from`'s type parameter is `T`, or `T0`, `T1`, ... when the
//!   definition's parameters, where clause or field already name `T`.
//!
//!   ```compile_fail,E0308
//!   #[allow(non_upper_case_globals)]
//!   const n: i64 = 0;
//!
//!   #[derive(zel_derive::FromPrimitive)]
//!   struct W(i64); // error: mismatched types
//!   ```
//!
//! - The generated code allows the lints it would otherwise trip:
//!   `non_upper_case_globals` and `unused_qualifications` on the anonymous
//!   constant, `clippy::useless_attribute` and `rust_2018_idioms` on its
//!   `extern crate`, and `trivial_numeric_casts` in the conversions of an
//!   enumeration. An `allow` cannot override a `forbid`, so forbidding one of
//!   these lints where the type is defined makes the derive fail with E0453
//!   (``allow(non_upper_case_globals) incompatible with previous forbid``, at
//!   the derive): `#![forbid(non_upper_case_globals)]` or
//!   `#![forbid(unused_qualifications)]` breaks every derive but `ZelOps`,
//!   `#![forbid(clippy::useless_attribute)]` does the same under `cargo
//!   clippy`, and `#![forbid(trivial_numeric_casts)]` breaks `FromPrimitive`
//!   and `ToPrimitive` on enumerations. `#[zel_traits = "zel_traits"]` on the
//!   type leaves out the anonymous constant, and with it all but
//!   `trivial_numeric_casts`. Forbidding a lint group (`rust_2018_idioms`,
//!   `warnings`) gives rustc's `forbidden_lint_groups` warning instead, and
//!   the crate builds.
//!
//!   ```compile_fail,E0453
//!   #![forbid(non_upper_case_globals)]
//!
//!   #[derive(zel_derive::Zero)] // error: allow(non_upper_case_globals) incompatible with previous forbid
//!   struct W(i64);
//!   ```
//!
//! - Compiler errors about the generated impls name the traits through the
//!   alias they are reached by inside the anonymous constant:
//!   `_zel_traits::Zero` or `_::_zel_traits::Zero` is `zel_traits::Zero` (as
//!   in ``the trait bound `String: _zel_traits::Zero` is not satisfied``).
//!   With `#[zel_traits = "name"]` they name `name::Zero`.
//! - Enumeration discriminants must fit in `i64`: the conversions read every
//!   discriminant through a cast to `i64`. An enumeration whose `#[repr]` can
//!   hold other values (`u64`, `usize`, `u128`, `i128`) gets, from
//!   `FromPrimitive` and `ToPrimitive`, a constant that checks each
//!   discriminant not written as an integer literal in `i64` (nor following
//!   one), so a discriminant outside `i64` is a compile error instead of a
//!   conversion that wraps. The error stands at the derive and names the
//!   first variant that does not fit. Values up to `i64::MAX` convert as
//!   usual, `from_u64` and `to_u64` included. Other representations cannot
//!   hold such values and get no check.
//!
//!   ```compile_fail,E0080
//!   #[derive(zel_derive::FromPrimitive)] // error: the discriminant of `Big::A` does not fit in `i64`, ...
//!   #[repr(u64)]
//!   enum Big {
//!       A = u64::MAX,
//!       B = 5,
//!   }
//!   ```
//!
//! - A field's type, a parameter's bounds and a where clause nest at most
//!   256 levels of generic arguments (`A<B<...>>`), qualified paths
//!   (`<T as Trait>::X`), `for<...>` binders and `->` return types; one level
//!   more is refused with ``type nesting deeper than 256 levels is not
//!   supported``, at the token where it is reached. Parentheses, brackets,
//!   references and pointers nest without limit.
//! - `#[zel_traits = "name"]` takes a name that can start a path in every
//!   edition, `self`, `super` and `crate` included. `_` and the keywords are
//!   refused with ``is not a valid identifier``, those of later editions too:
//!   `async` is refused even in a 2015 crate, where it is a name.
//!
//! # Looking at the generated code
//!
//! The expansions shown on each derive below are what the compiler receives,
//! laid out by rustfmt. The repository's `zel-expand` tool, built from the
//! same C++ core, prints them for files and whole folders, as in
//! `zel-expand examples/demo/src`; the repository's README says how to build
//! it.
//!
//! # How it is built
//!
//! Each derive is one call into an expansion core written in C++17, which
//! `build.rs` compiles with the C++ compiler it finds (`CXX`, else `c++`,
//! `g++` or `clang++`; on `*-msvc` targets MSVC's `cl`, found through Visual
//! Studio's installer when no Developer Prompt is open) and links into the
//! plug-in. `CXXFLAGS` is added to the compiler's flags. The crate itself has
//! no Rust dependencies, and no Cargo features for users: `bench-timing` is
//! unstable, for the project's own benchmarks, and may change or go in any
//! release.

use proc_macro::TokenStream;

// The README's Rust blocks run as doctests too, so its example stays true.
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
struct ReadmeDoctests;

mod host;

/// The derives in the core's numbering: a variant's position is the number
/// the core receives, so the order must not change.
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

/// Derives `zel_traits::FromPrimitive`: a value from any primitive number,
/// or `None` when it has no counterpart.
///
/// Takes a newtype `struct N(T);` whose `T: FromPrimitive`, or an
/// enumeration whose variants are all units. A newtype gets all fourteen
/// methods, each converting to `T` first; an enumeration gets `from_i64`,
/// which compares the number with each variant's discriminant, and
/// `from_u64`, which gives `None` above `i64::MAX` and otherwise goes
/// through `from_i64`. The other methods keep the trait's defaults.
/// Discriminants outside the `i64` range are not supported (see [Known
/// limits](crate#known-limits)). A generic newtype `struct N<T>(T);` gets
/// `impl<T> FromPrimitive for N<T> where T: FromPrimitive`, a generic
/// enumeration its parameters and where clause ([Generic
/// definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::FromPrimitive;
/// use zel_traits::FromPrimitive;
///
/// #[derive(Debug, PartialEq, FromPrimitive)]
/// struct Celsius(i16);
///
/// #[derive(Debug, PartialEq, FromPrimitive)]
/// enum Level {
///     Off = -1,
///     Low = 1,
///     High = 10,
/// }
///
/// assert_eq!(Celsius::from_i64(-40), Some(Celsius(-40)));
/// assert_eq!(Celsius::from_u64(40_000), None); // beyond i16
/// assert_eq!(Celsius::from_f64(21.7), Some(Celsius(21)));
/// assert_eq!(Level::from_u8(10), Some(Level::High));
/// assert_eq!(Level::from_i32(2), None);
/// assert_eq!(Level::from_i8(-1), Some(Level::Off));
/// assert_eq!(Level::from_u64(u64::MAX), None); // not -1
/// ```
///
/// The code generated for `Level` (and, in the same form, `from_i64` through
/// `from_f64` forwarding to `i16` for `Celsius`):
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::FromPrimitive for Level {
///         #[allow(trivial_numeric_casts)]
///         #[inline]
///         fn from_i64(n: i64) -> ::core::option::Option<Self> {
///             if n == Level::Off as i64 {
///                 ::core::option::Option::Some(Level::Off)
///             } else if n == Level::Low as i64 {
///                 ::core::option::Option::Some(Level::Low)
///             } else if n == Level::High as i64 {
///                 ::core::option::Option::Some(Level::High)
///             } else {
///                 ::core::option::Option::None
///             }
///         }
///         #[inline]
///         fn from_u64(n: u64) -> ::core::option::Option<Self> {
///             if n as i64 >= 0 {
///                 Self::from_i64(n as i64)
///             } else {
///                 ::core::option::Option::None
///             }
///         }
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
///
/// ```compile_fail
/// use zel_derive::FromPrimitive;
///
/// #[derive(FromPrimitive)]
/// enum Shape {
///     Point,
///     Circle(f64), // error: ... Shape::Circle is either struct or tuple
/// }
/// ```
#[proc_macro_derive(FromPrimitive, attributes(zel_traits))]
pub fn from_primitive(input: TokenStream) -> TokenStream {
    host::expand(Derive::FromPrimitive, input)
}

/// Derives `zel_traits::ToPrimitive`: the value as any primitive number, or
/// `None` when it does not fit.
///
/// Takes a newtype `struct N(T);` whose `T: ToPrimitive`, or an enumeration
/// whose variants are all units. A newtype gets all fourteen methods, each
/// asking the field; an enumeration gets `to_i64`, the matched variant's
/// discriminant, and `to_u64`, which goes through `to_i64` and gives `None`
/// for a negative discriminant. The other methods keep the trait's
/// defaults, which check the range. Discriminants outside the `i64` range
/// are not supported (see [Known limits](crate#known-limits)). A generic
/// newtype `struct N<T>(T);` gets `impl<T> ToPrimitive for N<T> where T:
/// ToPrimitive`, a generic enumeration its parameters and where clause
/// ([Generic definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::ToPrimitive;
/// use zel_traits::ToPrimitive;
///
/// #[derive(ToPrimitive)]
/// struct Celsius(i16);
///
/// #[derive(Clone, Copy, ToPrimitive)]
/// enum Level {
///     Off = -1,
///     Low = 1,
///     High = 300,
/// }
///
/// assert_eq!(Celsius(-40).to_i8(), Some(-40));
/// assert_eq!(Celsius(-40).to_u32(), None); // no sign
/// assert_eq!(Level::Off.to_i64(), Some(-1));
/// assert_eq!(Level::Off.to_u64(), None); // no sign either
/// assert_eq!(Level::Low.to_u8(), Some(1));
/// assert_eq!(Level::High.to_u8(), None); // beyond u8
/// assert_eq!(Level::High.to_f64(), Some(300.0));
/// ```
///
/// The code generated for `Level` (and, in the same form, `to_i64` through
/// `to_f64` forwarding to `i16` for `Celsius`):
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::ToPrimitive for Level {
///         #[inline]
///         #[allow(trivial_numeric_casts)]
///         fn to_i64(&self) -> ::core::option::Option<i64> {
///             ::core::option::Option::Some(match *self {
///                 Level::Off => Level::Off as i64,
///                 Level::Low => Level::Low as i64,
///                 Level::High => Level::High as i64,
///             })
///         }
///         #[inline]
///         fn to_u64(&self) -> ::core::option::Option<u64> {
///             self.to_i64().filter(|x| *x >= 0).map(|x| x as u64)
///         }
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
///
/// ```compile_fail
/// use zel_derive::ToPrimitive;
///
/// #[derive(ToPrimitive)] // error: ... Pair is neither
/// struct Pair(u8, u8);
/// ```
#[proc_macro_derive(ToPrimitive, attributes(zel_traits))]
pub fn to_primitive(input: TokenStream) -> TokenStream {
    host::expand(Derive::ToPrimitive, input)
}

/// Derives the operators that make up `zel_traits::ZelOps`: `Add`, `Sub`,
/// `Mul`, `Div` and `Rem` of the newtype with itself.
///
/// Takes a newtype `struct N(T);` whose `T` has the five operators with
/// output `T`. Each operator applies `T`'s to the two fields and wraps the
/// result; `ZelOps` itself then holds through its blanket impl. A generic
/// newtype `struct N<T>(T);` gets `impl<T> Add for N<T> where T: Add<Output
/// = T>` and so on ([Generic definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::ZelOps;
///
/// #[derive(Debug, PartialEq, Clone, Copy, ZelOps)]
/// struct Meters(f64);
///
/// assert_eq!(Meters(1.5) + Meters(2.0), Meters(3.5));
/// assert_eq!(Meters(7.0) % Meters(4.0), Meters(3.0));
///
/// fn halve<T: zel_traits::ZelOps + From<u8>>(x: T) -> T {
///     x / T::from(2)
/// }
/// # impl From<u8> for Meters { fn from(n: u8) -> Meters { Meters(n.into()) } }
/// assert_eq!(halve(Meters(5.0)), Meters(2.5));
/// ```
///
/// The code generated for `Meters` (`Sub`, `Mul`, `Div` and `Rem` alike).
/// It names only `core`, so it is not wrapped, and the derive reads no
/// `#[zel_traits]` attribute:
///
/// ```text
/// impl ::core::ops::Add for Meters {
///     type Output = Self;
///     #[inline]
///     fn add(self, other: Self) -> Self {
///         Meters(<f64 as ::core::ops::Add>::add(self.0, other.0))
///     }
/// }
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
///
/// ```compile_fail
/// use zel_derive::ZelOps;
///
/// #[derive(ZelOps)] // error: This trait can only be derived for newtypes
/// struct Point(f64, f64);
/// ```
#[proc_macro_derive(ZelOps)]
pub fn zel_ops(input: TokenStream) -> TokenStream {
    host::expand(Derive::ZelOps, input)
}

/// Derives `zel_traits::ZelCast`: a checked conversion from any number.
///
/// Takes a newtype `struct N(T);` whose `T: ZelCast`. The conversion is
/// `T`'s, wrapped; the trait also wants `N: ToPrimitive`, which
/// [`ToPrimitive`] derives. A generic newtype `struct N<T>(T);` gets
/// `impl<T> ZelCast for N<T> where T: ZelCast`, whose `from` then takes a
/// type parameter named `T0` ([Generic
/// definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::{ToPrimitive, ZelCast};
/// use zel_traits::ZelCast;
///
/// #[derive(Debug, PartialEq, ToPrimitive, ZelCast)]
/// struct Percent(u8);
///
/// assert_eq!(<Percent as ZelCast>::from(42.9f64), Some(Percent(42)));
/// assert_eq!(<Percent as ZelCast>::from(-1i32), None);
/// ```
///
/// The code generated for `Percent`:
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::ZelCast for Percent {
///         #[inline]
///         fn from<T: _zel_traits::ToPrimitive>(n: T) -> ::core::option::Option<Self> {
///             <u8 as _zel_traits::ZelCast>::from(n).map(Percent)
///         }
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
#[proc_macro_derive(ZelCast, attributes(zel_traits))]
pub fn zel_cast(input: TokenStream) -> TokenStream {
    host::expand(Derive::ZelCast, input)
}

/// Derives `zel_traits::Zero`, the additive identity.
///
/// Takes a newtype `struct N(T);` whose `T: Zero`: `zero()` wraps `T`'s zero
/// and `is_zero` asks the field. A generic newtype `struct N<T>(T);` gets
/// `impl<T> Zero for N<T> where T: Zero` ([Generic
/// definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::Zero;
/// use zel_traits::Zero;
///
/// #[derive(Debug, PartialEq, Zero)]
/// struct Balance(i64);
///
/// assert_eq!(Balance::zero(), Balance(0));
/// assert!(!Balance(-3).is_zero());
/// ```
///
/// The code generated for `Balance`:
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::Zero for Balance {
///         #[inline]
///         fn zero() -> Self {
///             Balance(<i64 as _zel_traits::Zero>::zero())
///         }
///         #[inline]
///         fn is_zero(&self) -> bool {
///             <i64 as _zel_traits::Zero>::is_zero(&self.0)
///         }
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
///
/// ```compile_fail
/// use zel_derive::Zero;
///
/// #[derive(Zero)]
/// struct Balance {
///     cents: i64, // error: zel-derive doesn't know how to handle newtypes with named fields yet. ...
/// }
/// ```
#[proc_macro_derive(Zero, attributes(zel_traits))]
pub fn zero(input: TokenStream) -> TokenStream {
    host::expand(Derive::Zero, input)
}

/// Derives `zel_traits::One`, the multiplicative identity.
///
/// Takes a newtype `struct N(T);` whose `T: One`: `one()` wraps `T`'s one
/// and `is_one` asks the field. A generic newtype `struct N<T>(T);` gets
/// `impl<T> One for N<T> where T: One + PartialEq`, since `is_one`
/// compares ([Generic definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::One;
/// use zel_traits::One;
///
/// #[derive(Debug, PartialEq, One)]
/// struct Factor(f32);
///
/// assert_eq!(Factor::one(), Factor(1.0));
/// assert!(Factor(1.0).is_one());
/// ```
///
/// The code generated for `Factor`:
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::One for Factor {
///         #[inline]
///         fn one() -> Self {
///             Factor(<f32 as _zel_traits::One>::one())
///         }
///         #[inline]
///         fn is_one(&self) -> bool {
///             <f32 as _zel_traits::One>::is_one(&self.0)
///         }
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
#[proc_macro_derive(One, attributes(zel_traits))]
pub fn one(input: TokenStream) -> TokenStream {
    host::expand(Derive::One, input)
}

/// Derives `zel_traits::Zel`, a number: parsing from a string in a radix,
/// with the field type's error.
///
/// Takes a newtype `struct N(T);` whose `T: Zel`. The trait also wants
/// `PartialEq`, [`Zero`], [`One`] and [`ZelOps`] on `N`. A generic newtype
/// `struct N<T>(T);` gets `impl<T> Zel for N<T> where T: Zel` ([Generic
/// definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::{One, Zel, ZelOps, Zero};
/// use zel_traits::Zel;
///
/// #[derive(Debug, PartialEq, Zero, One, ZelOps, Zel)]
/// struct Mask(u16);
///
/// assert_eq!(Mask::from_str_radix("ff00", 16), Ok(Mask(0xff00)));
/// assert!(Mask::from_str_radix("12", 2).is_err());
/// ```
///
/// The code generated for `Mask`:
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::Zel for Mask {
///         type FromStrRadixErr = <u16 as _zel_traits::Zel>::FromStrRadixErr;
///         #[inline]
///         fn from_str_radix(
///             s: &str,
///             radix: u32,
///         ) -> ::core::result::Result<Self, Self::FromStrRadixErr> {
///             <u16 as _zel_traits::Zel>::from_str_radix(s, radix).map(Mask)
///         }
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
#[proc_macro_derive(Zel, attributes(zel_traits))]
pub fn zel(input: TokenStream) -> TokenStream {
    host::expand(Derive::Zel, input)
}

/// Derives `zel_traits::Float`: all 57 methods of a floating-point number,
/// each forwarded to the field.
///
/// Takes a newtype `struct N(T);` whose `T: Float`. The trait also wants
/// [`Zel`], `Copy`, `PartialOrd`, `Neg` (written by hand: no derive gives it)
/// and [`ZelCast`] on `N`. The `f32` and `f64` implementations of
/// `zel_traits` need its `std` feature, on by default. A generic newtype
/// `struct N<T>(T);` gets `impl<T> Float for N<T> where T: Float`, and
/// serves over `f32` and `f64` alike ([Generic
/// definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::{Float, One, ToPrimitive, Zel, ZelCast, ZelOps, Zero};
/// use zel_traits::Float;
///
/// #[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
/// #[derive(ZelOps, Zero, One, Zel, ToPrimitive, ZelCast, Float)]
/// struct Radians(f64);
///
/// impl std::ops::Neg for Radians {
///     type Output = Radians;
///     fn neg(self) -> Radians {
///         Radians(-self.0)
///     }
/// }
///
/// let right = Radians(std::f64::consts::FRAC_PI_2);
/// assert_eq!(right.sin(), Radians(1.0));
/// assert_eq!(right.to_degrees().round(), Radians(90.0));
/// assert!(Radians::nan().is_nan());
/// let (sin, cos) = Radians(0.0).sin_cos();
/// assert_eq!((sin, cos), (Radians(0.0), Radians(1.0)));
/// ```
///
/// The code generated for `Radians`, shortened: there is one method of each
/// shape of signature here, and the rest follow them.
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::Float for Radians {
///         #[inline]
///         fn nan() -> Self {
///             Radians(<f64 as _zel_traits::Float>::nan())
///         }
///         #[inline]
///         fn is_nan(self) -> bool {
///             <f64 as _zel_traits::Float>::is_nan(self.0)
///         }
///         #[inline]
///         fn classify(self) -> ::core::num::FpCategory {
///             <f64 as _zel_traits::Float>::classify(self.0)
///         }
///         #[inline]
///         fn floor(self) -> Self {
///             Radians(<f64 as _zel_traits::Float>::floor(self.0))
///         }
///         #[inline]
///         fn mul_add(self, a: Self, b: Self) -> Self {
///             Radians(<f64 as _zel_traits::Float>::mul_add(self.0, a.0, b.0))
///         }
///         #[inline]
///         fn powi(self, n: i32) -> Self {
///             Radians(<f64 as _zel_traits::Float>::powi(self.0, n))
///         }
///         #[inline]
///         fn powf(self, n: Self) -> Self {
///             Radians(<f64 as _zel_traits::Float>::powf(self.0, n.0))
///         }
///         #[inline]
///         fn log(self, base: Self) -> Self {
///             Radians(<f64 as _zel_traits::Float>::log(self.0, base.0))
///         }
///         #[inline]
///         fn max(self, other: Self) -> Self {
///             Radians(<f64 as _zel_traits::Float>::max(self.0, other.0))
///         }
///         #[inline]
///         fn sin_cos(self) -> (Self, Self) {
///             let (x, y) = <f64 as _zel_traits::Float>::sin_cos(self.0);
///             (Radians(x), Radians(y))
///         }
///         #[inline]
///         fn integer_decode(self) -> (u64, i16, i8) {
///             <f64 as _zel_traits::Float>::integer_decode(self.0)
///         }
///         // ... and the other 46 methods
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
#[proc_macro_derive(Float, attributes(zel_traits))]
pub fn float(input: TokenStream) -> TokenStream {
    host::expand(Derive::Float, input)
}

/// Derives `zel_traits::Signed`: absolute value, positive difference, sign
/// and the two sign tests, each forwarded to the field.
///
/// Takes a newtype `struct N(T);` whose `T: Signed`. The trait also wants
/// [`Zel`] and `Neg` (written by hand: no derive gives it) on `N`. A generic
/// newtype `struct N<T>(T);` gets `impl<T> Signed for N<T> where T: Signed`
/// ([Generic definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::{One, Signed, Zel, ZelOps, Zero};
/// use zel_traits::Signed;
///
/// #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, Signed)]
/// struct Offset(i32);
///
/// impl std::ops::Neg for Offset {
///     type Output = Offset;
///     fn neg(self) -> Offset {
///         Offset(-self.0)
///     }
/// }
///
/// assert_eq!(Offset(-7).abs(), Offset(7));
/// assert_eq!(Offset(-7).signum(), Offset(-1));
/// assert_eq!(Offset(2).abs_sub(&Offset(5)), Offset(0));
/// assert!(Offset(-7).is_negative());
/// ```
///
/// The code generated for `Offset`, shortened (`abs_sub`, `signum` and
/// `is_negative` follow the same forms):
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::Signed for Offset {
///         #[inline]
///         fn abs(&self) -> Self {
///             Offset(<i32 as _zel_traits::Signed>::abs(&self.0))
///         }
///         #[inline]
///         fn is_positive(&self) -> bool {
///             <i32 as _zel_traits::Signed>::is_positive(&self.0)
///         }
///         // ...
///     }
/// };
/// ```
///
/// Refused with an error at the culprit, as [Errors](crate#errors) lists.
///
/// ```compile_fail
/// use zel_derive::Signed;
///
/// #[derive(Signed)] // error: This trait can only be derived for newtypes
/// enum Sign {
///     Minus,
///     Plus,
/// }
/// ```
#[proc_macro_derive(Signed, attributes(zel_traits))]
pub fn signed(input: TokenStream) -> TokenStream {
    host::expand(Derive::Signed, input)
}

/// Derives `zel_traits::Unsigned`, the marker of numbers without a sign.
///
/// The impl is empty, so the shape of the definition is not looked at; the
/// trait wants [`Zel`], which in practice means a newtype over an unsigned
/// number. A generic definition `struct N<T>(T);` gets `impl<T> Unsigned
/// for N<T> where N<T>: Zel`, whatever its shape ([Generic
/// definitions](crate#generic-definitions)).
///
/// ```rust
/// use zel_derive::{One, Unsigned, Zel, ZelOps, Zero};
///
/// #[derive(Debug, PartialEq, ZelOps, Zero, One, Zel, Unsigned)]
/// struct Count(u64);
///
/// fn total<T: zel_traits::Unsigned>(items: Vec<T>) -> T {
///     items.into_iter().fold(T::zero(), |sum, x| sum + x)
/// }
/// assert_eq!(total(vec![Count(2), Count(3)]), Count(5));
/// ```
///
/// The code generated for `Count`:
///
/// ```text
/// #[allow(non_upper_case_globals, unused_qualifications)]
/// const _: () = {
///     #[allow(clippy::useless_attribute)]
///     #[allow(rust_2018_idioms)]
///     extern crate zel_traits as _zel_traits;
///     impl _zel_traits::Unsigned for Count {}
/// };
/// ```
///
/// Refused only for a bad `#[zel_traits = "name"]` helper attribute (see
/// [Errors](crate#errors)).
#[proc_macro_derive(Unsigned, attributes(zel_traits))]
pub fn unsigned(input: TokenStream) -> TokenStream {
    host::expand(Derive::Unsigned, input)
}
