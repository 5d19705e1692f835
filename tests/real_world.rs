//! Definitions written the way real code writes them, built by the real
//! compiler: every one derives `Unsigned` (which accepts any definition), the
//! field-less enums also `FromPrimitive` and `ToPrimitive`, the one-field
//! tuple structs also `Zero`. A definition that the compiler accepts and the
//! parser rejects fails this file's build.
//!
//! The generated impls name the type without generic arguments, so the
//! generic definitions here give every parameter a default, and lifetimes
//! appear in fields, bounds and where-clauses rather than as parameters.

// What the derives add must not warn in a crate that denies warnings.
#![deny(warnings)]
#![allow(dead_code)]
// The definitions are written to reach the parser's corners, not to be tidy.
#![allow(
    clippy::non_minimal_cfg,
    clippy::unnecessary_cast,
    clippy::identity_op,
    clippy::type_complexity
)]

use std::marker::PhantomData;
use std::mem::ManuallyDrop;

use zel_derive::{FromPrimitive, ToPrimitive, Unsigned, Zero};
use zel_traits::{FromPrimitive as _, Zero as _};

// Used by a definition that names its trait library with `#[zel_traits = "zt"]`.
use zel_traits as zt;

/// `Unsigned` requires `Zel` and so every number operation. The types here
/// are no numbers: these impls only satisfy the supertraits and are never run.
macro_rules! numeric_shell {
    ($t:ty) => {
        impl zel_traits::Zero for $t {
            fn zero() -> Self {
                unreachable!()
            }
            fn is_zero(&self) -> bool {
                unreachable!()
            }
        }
        numeric_shell!(@no_zero $t);
    };
    (@no_zero $t:ty) => {
        impl PartialEq for $t {
            fn eq(&self, _: &Self) -> bool {
                unreachable!()
            }
        }
        impl zel_traits::One for $t {
            fn one() -> Self {
                unreachable!()
            }
        }
        numeric_shell!(@op $t, Add add Sub sub Mul mul Div div Rem rem);
        impl zel_traits::Zel for $t {
            type FromStrRadixErr = ();
            fn from_str_radix(_: &str, _: u32) -> Result<Self, ()> {
                unreachable!()
            }
        }
    };
    (@op $t:ty, $($tr:ident $m:ident)*) => {
        $(impl std::ops::$tr for $t {
            type Output = Self;
            fn $m(self, _: Self) -> Self {
                unreachable!()
            }
        })*
    };
}

fn is_unsigned<T: zel_traits::Unsigned>() {}

// A type written as a macro call.
macro_rules! byte {
    () => {
        u8
    };
}

// C-like layouts ---------------------------------------------------------------

/// A register block, as FFI code writes it.
#[repr(C)]
#[derive(Unsigned)]
pub struct Registers {
    /// Control.
    pub ctrl: u32,
    /// Status, read-only.
    pub status: u32,
    /// Interrupt mask.
    pub(crate) mask: u16,
    /// Padding the hardware leaves.
    _reserved0: [u8; 2],
    /// Data in.
    pub data_in: [u32; 4],
    /// Data out.
    pub data_out: [u32; 4],
    /// A callback the C side calls.
    pub on_irq: Option<unsafe extern "C" fn(*mut Registers, u32) -> i32>,
    /// Its argument.
    pub user: *mut std::ffi::c_void,
    /// A name the C side owns.
    pub name: *const std::os::raw::c_char,
    /// Counts.
    pub counts: [[u64; 2]; 3],
    /// A C function taking variadic arguments.
    pub log: unsafe extern "C" fn(level: u32, format: *const std::os::raw::c_char, ...) -> i32,
    /// Flags.
    pub flags: u8,
    /// Sized from a constant.
    pub scratch: [u8; BASE as usize],
    /// More padding.
    _reserved1: [u8; 7],
}
numeric_shell!(Registers);

#[repr(C, packed(2))]
#[derive(Unsigned)]
struct Packed {
    a: u8,
    b: u32,
    c: u16,
}
numeric_shell!(Packed);

/// A value of several representations.
#[repr(C)]
#[derive(Unsigned)]
pub union Word {
    /// As an integer.
    pub int: u64,
    /// As a float.
    pub float: f64,
    /// As bytes.
    pub bytes: [u8; 8],
    /// As two halves.
    pub halves: (u32, u32),
    /// Something that needs dropping, kept from dropping.
    pub boxed: ManuallyDrop<Box<u64>>,
    /// A pointer.
    pub ptr: *const Word,
}
numeric_shell!(Word);

#[repr(transparent)]
#[derive(Zero, Unsigned)]
pub struct Handle(u64);
numeric_shell!(@no_zero Handle);

// Enums with explicit representations and computed discriminants ------------

const BASE: u8 = 0x20;

#[derive(Debug, Clone, Copy, FromPrimitive, ToPrimitive, Unsigned)]
#[repr(u8)]
#[non_exhaustive]
pub enum Opcode {
    /// No operation.
    Nop = 0,
    /// Loads.
    Load = 1 << 3,
    /// Stores.
    Store = (1 << 3) + 1,
    /// After `Store`.
    Next,
    /// From a constant.
    Based = BASE,
    /// From a character.
    Char = b'j',
    /// From a cast and a block.
    Block = {
        const X: u8 = 3;
        X * 10
    } as u8,
    /// From a conditional.
    Cond = if BASE > 1 { 40 } else { 41 },
    /// From a generic function, with `<` and `>` at the top level.
    Size = core::mem::size_of::<u64>() as u8 + 100,
    /// Shifts both ways at the top level.
    Shifts = 256u16 as u8 >> 2 << 1 | 1 << 7 >> 7,
    /// From a qualified path.
    Qualified = <u8>::MIN + 70,
    /// The top.
    Max = u8::MAX,
}
numeric_shell!(Opcode);

#[derive(Debug, Clone, Copy, FromPrimitive, ToPrimitive, Unsigned)]
#[repr(i16)]
enum Signed16 {
    Min = i16::MIN,
    MinusOne = -1,
    Zero = 0,
    Implicit,
    Shifted = -(1 << 10),
    Max = i16::MAX,
}
numeric_shell!(Signed16);

#[derive(Debug, Clone, Copy, PartialOrd, FromPrimitive, ToPrimitive, Unsigned)]
#[rustfmt::skip]
#[allow(non_camel_case_types, clippy::upper_case_acronyms)]
#[cfg_attr(all(), repr(u32))]
#[cfg_attr(any(), derive(Hash))]
pub(crate) enum Lowercase {
    #[allow(unused)]
    alpha = 0x1_0000,
    #[doc = "beta"]
    beta,
    #[cfg(all())]
    gamma = 7,
    #[cfg(any())]
    removed = 8,
    r#delta = 0b1010,
}
numeric_shell!(Lowercase);

#[derive(FromPrimitive, ToPrimitive, Unsigned)]
enum Empty {}
numeric_shell!(Empty);

#[derive(Debug, Clone, Copy, FromPrimitive, ToPrimitive, Unsigned)]
enum Single {
    Only,
}
numeric_shell!(Single);

#[derive(Unsigned)]
#[non_exhaustive]
pub enum WithData {
    #[non_exhaustive]
    Unit,
    Tuple(#[doc = "first"] u8, &'static str),
    Struct {
        /// A field.
        a: Box<dyn Fn(&str) -> &str + Send + Sync + 'static>,
        /// Another.
        #[allow(unused)]
        b: PhantomData<&'static mut ()>,
    },
}
numeric_shell!(WithData);

// Generics with bounds, defaults and where-clauses --------------------------

/// A fixed buffer.
#[derive(Unsigned)]
pub struct Buffer<T: Copy + Default = u8, const N: usize = { 2 + 2 }>
where
    T: 'static + Send,
    [T; N]: Sized,
    for<'a> &'a [T; N]: IntoIterator<Item = &'a T>,
{
    /// The items.
    items: [T; N],
    /// How many are used.
    len: usize,
}
numeric_shell!(Buffer);

#[derive(Unsigned)]
#[rustfmt::skip] // keeps the trailing comma
pub struct Mapper<#[allow(unused)] F = fn(&u8) -> u8, K: ?Sized = str, V = Vec<Option<Box<K>>>,>
where
    F: for<'x> Fn(&'x u8) -> u8,
    V: IntoIterator,
    <V as IntoIterator>::Item: Clone,
{
    f: F,
    values: V,
    key: PhantomData<fn(&K)>,
    /** The next one, in a block doc comment. */
    next: Option<Box<Self>>,
}
numeric_shell!(Mapper);

#[derive(Zero, Unsigned)]
pub struct Sized8<const N: usize = 8>(u64);
numeric_shell!(@no_zero Sized8);

#[derive(Unsigned)]
struct Arrays<const A: usize = 3, const B: bool = true, const C: char = 'c'>([u8; A], [(); 2 * 2]);
numeric_shell!(Arrays);

// Lifetimes and other types everywhere ---------------------------------------

#[derive(Unsigned)]
#[rustfmt::skip] // keeps `pub(in crate)` and the turbofish
pub struct Lifetimes {
    pub name: &'static str,
    pub slices: &'static [&'static [u8]],
    pub f: for<'a> fn(&'a u8, &u16) -> &'a u8,
    pub g: Option<for<'a, 'b> fn(&'a mut &'b u8) -> &'a &'b u8>,
    pub dynamic: &'static (dyn for<'a> Fn(&'a str) -> std::borrow::Cow<'a, str> + Sync),
    pub object: Box<dyn std::error::Error + Send + Sync + 'static>,
    pub opaque: PhantomData<*const std::cell::Cell<&'static ()>>,
    pub nested: Vec<Vec<(u8, [Option<&'static mut i32>; 2])>>,
    pub qualified: <Vec<u8> as IntoIterator>::IntoIter,
    pub assoc: <&'static [u8] as IntoIterator>::Item,
    pub never: PhantomData<fn() -> !>,
    pub tuple: ((), (u8,), (u8, u16)),
    pub raw: *mut *const u8,
    pub r#type: u8,
    pub r#match: u8,
    pub(in crate) größe: u8,
    pub from_macro: byte!(),
    pub turbofish: Vec::<u8>,
    pub iter: Box<dyn Iterator<Item = (u8, &'static str)> + Send>,
}
numeric_shell!(Lifetimes);

#[derive(Zero, Unsigned)]
pub struct Count(pub(crate) usize);
numeric_shell!(@no_zero Count);

#[derive(Zero, Unsigned)]
struct Documented(
    /// The inner value.
    #[allow(unused)]
    i64,
);
numeric_shell!(@no_zero Documented);

#[derive(Zero, Unsigned)]
#[zel_traits = "zt"]
pub struct Explicit(f32);
numeric_shell!(@no_zero Explicit);

// Definitions generated by macro_rules! ----------------------------------------

macro_rules! newtype {
    ($(#[$a:meta])* $v:vis $i:ident($t:ty)) => {
        #[derive(Zero, Unsigned)]
        $(#[$a])*
        $v struct $i($v $t);
        numeric_shell!(@no_zero $i);
    };
}
newtype!(#[doc = "A meter."] #[allow(unused)] pub Meters(f64));
newtype!(Plain(u16));
newtype!(#[zel_traits = "zt"] pub(crate) ExplicitViaMeta(i8));

// Forwarded once more, so fragments arrive nested.
macro_rules! forward {
    ($v:vis $i:ident($t:ty)) => {
        newtype!($v $i($t));
    };
}
forward!(Forwarded(u32));
forward!(pub ForwardedPath(::std::primitive::u8));

macro_rules! c_enum {
    ($(#[$a:meta])* $v:vis enum $i:ident : $r:ident { $($var:ident = $e:expr),* $(,)? }) => {
        $(#[$a])*
        #[derive(Debug, Clone, Copy, FromPrimitive, ToPrimitive, Unsigned)]
        #[repr($r)]
        $v enum $i {
            $($var = $e),*
        }
        numeric_shell!($i);
    };
}
c_enum!(#[doc = "Levels."] pub enum Level: u8 { Low = 1, Mid = 1 + 1, High = BASE - 1 });
c_enum!(enum Bits: i32 { Neg = -2, Shift = 1 << 4, Cast = 3u8 as i32 });

macro_rules! with_lifetime {
    ($i:ident, $l:lifetime, $t:ty, $($field:ident),*) => {
        #[derive(Unsigned)]
        struct $i {
            $($field: &$l $t,)*
            f: for<'x> fn(&'x $t) -> &$l $t,
        }
        numeric_shell!($i);
    };
}
with_lifetime!(StaticRefs, 'static, str, a, b, c);

macro_rules! generic {
    ($i:ident<$p:ident = $d:ty> where $b:path) => {
        #[derive(Unsigned)]
        struct $i<$p = $d>(PhantomData<$p>)
        where
            $p: $b;
        numeric_shell!($i);
    };
}
generic!(WithBound<T = u8> where Copy);

macro_rules! unit_variants {
    ($i:ident { $($v:ident),* }) => {
        #[derive(Debug, Clone, Copy, FromPrimitive, ToPrimitive, Unsigned)]
        enum $i { $($v),* }
        numeric_shell!($i);
    };
}
unit_variants!(Fruit {
    Apple,
    Banana,
    Cherry
});

// What the derived code does ---------------------------------------------------

#[test]
fn every_definition_is_unsigned() {
    is_unsigned::<Registers>();
    is_unsigned::<Packed>();
    is_unsigned::<Word>();
    is_unsigned::<Handle>();
    is_unsigned::<Opcode>();
    is_unsigned::<Signed16>();
    is_unsigned::<Lowercase>();
    is_unsigned::<Empty>();
    is_unsigned::<Single>();
    is_unsigned::<WithData>();
    is_unsigned::<Buffer>();
    is_unsigned::<Mapper>();
    is_unsigned::<Sized8>();
    is_unsigned::<Arrays>();
    is_unsigned::<Lifetimes>();
    is_unsigned::<Count>();
    is_unsigned::<Documented>();
    is_unsigned::<Explicit>();
    is_unsigned::<Meters>();
    is_unsigned::<Plain>();
    is_unsigned::<ExplicitViaMeta>();
    is_unsigned::<Forwarded>();
    is_unsigned::<ForwardedPath>();
    is_unsigned::<Level>();
    is_unsigned::<Bits>();
    is_unsigned::<StaticRefs>();
    is_unsigned::<WithBound>();
    is_unsigned::<Fruit>();
}

#[test]
fn enum_discriminants_round_trip() {
    // Each variant, its discriminant as the compiler computes it, and its
    // name for the failure message.
    fn check<E: zel_traits::FromPrimitive + zel_traits::ToPrimitive + std::fmt::Debug + Copy>(
        cases: &[(E, i64)],
    ) {
        for &(variant, value) in cases {
            assert_eq!(variant.to_i64(), Some(value), "{:?}.to_i64()", variant);
            let back = E::from_i64(value)
                .unwrap_or_else(|| panic!("from_i64({}) for {:?}", value, variant));
            assert_eq!(
                format!("{:?}", back),
                format!("{:?}", variant),
                "from_i64({})",
                value
            );
        }
    }
    check(&[
        (Opcode::Nop, 0),
        (Opcode::Load, 8),
        (Opcode::Store, 9),
        (Opcode::Next, 10),
        (Opcode::Based, 0x20),
        (Opcode::Char, 106),
        (Opcode::Block, 30),
        (Opcode::Cond, 40),
        (Opcode::Size, 108),
        (Opcode::Shifts, 1),
        (Opcode::Qualified, 70),
        (Opcode::Max, 255),
    ]);
    check(&[
        (Signed16::Min, -32768),
        (Signed16::MinusOne, -1),
        (Signed16::Zero, 0),
        (Signed16::Implicit, 1),
        (Signed16::Shifted, -1024),
        (Signed16::Max, 32767),
    ]);
    check(&[
        (Lowercase::alpha, 0x1_0000),
        (Lowercase::beta, 0x1_0001),
        (Lowercase::gamma, 7),
        (Lowercase::r#delta, 10),
    ]);
    check(&[(Single::Only, 0)]);
    check(&[(Level::Low, 1), (Level::Mid, 2), (Level::High, 0x1f)]);
    check(&[(Bits::Neg, -2), (Bits::Shift, 16), (Bits::Cast, 3)]);
    check(&[(Fruit::Apple, 0), (Fruit::Banana, 1), (Fruit::Cherry, 2)]);
}

#[test]
fn numbers_without_a_variant_convert_to_none() {
    let misses: &[(&str, bool)] = &[
        ("Opcode 2", Opcode::from_i64(2).is_none()),
        ("Opcode 256", Opcode::from_u64(256).is_none()),
        ("Opcode -1", Opcode::from_i64(-1).is_none()),
        ("Signed16 2", Signed16::from_i64(2).is_none()),
        ("Signed16 -32769", Signed16::from_i64(-32769).is_none()),
        ("Lowercase 8", Lowercase::from_i64(8).is_none()),
        ("Empty 0", Empty::from_i64(0).is_none()),
        ("Single 1", Single::from_u64(1).is_none()),
        ("Fruit 3", Fruit::from_i64(3).is_none()),
    ];
    for (case, missed) in misses {
        assert!(missed, "{} converted to a variant", case);
    }
}

#[test]
fn newtypes_are_zero_through_their_field() {
    assert_eq!(Handle::zero().0, 0);
    assert_eq!(Count::zero().0, 0);
    assert_eq!(Documented::zero().0, 0);
    assert_eq!(Sized8::<8>::zero().0, 0);
    assert_eq!(Meters::zero().0, 0.0);
    assert_eq!(Plain::zero().0, 0);
    assert_eq!(Forwarded::zero().0, 0);
    assert_eq!(ForwardedPath::zero().0, 0);
    assert_eq!(<Explicit as zt::Zero>::zero().0, 0.0);
    assert_eq!(<ExplicitViaMeta as zt::Zero>::zero().0, 0);
    let checks = [
        Handle(0).is_zero() && !Handle(7).is_zero(),
        Count(0).is_zero() && !Count(1).is_zero(),
        Meters(0.0).is_zero() && !Meters(0.5).is_zero(),
        Forwarded(0).is_zero() && !Forwarded(9).is_zero(),
    ];
    assert!(checks.iter().all(|&ok| ok), "{:?}", checks);
}
