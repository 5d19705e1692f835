//! A small stand-in for the numeric trait library that `zel_derive` targets.
//!
//! It declares the traits and items that the derived code names, implemented
//! for the primitive numbers, so that the derives can be tested and shown
//! without the real library. It is not meant to be complete or used as such,
//! and it is never published: a crate that uses the derives depends on the
//! published `zel_traits`. It bears that crate's name because the generated
//! code names it.
//!
//! The core is `no_std`; the `std` feature (on by default) adds the `Float`
//! implementations, which need the platform's math functions.

#![no_std]

#[cfg(feature = "std")]
extern crate std;

use core::fmt;
use core::num::{FpCategory, ParseIntError};
use core::ops::{Add, Div, Mul, Neg, Rem, Sub};

/// The additive identity.
pub trait Zero: Sized {
    fn zero() -> Self;
    fn is_zero(&self) -> bool;
}

/// The multiplicative identity.
pub trait One: Sized {
    fn one() -> Self;
    fn is_one(&self) -> bool
    where
        Self: PartialEq,
    {
        *self == Self::one()
    }
}

/// The basic arithmetic operators, all with one output type.
pub trait ZelOps<Rhs = Self, Output = Self>:
    Add<Rhs, Output = Output>
    + Sub<Rhs, Output = Output>
    + Mul<Rhs, Output = Output>
    + Div<Rhs, Output = Output>
    + Rem<Rhs, Output = Output>
{
}

impl<T, Rhs, Output> ZelOps<Rhs, Output> for T where
    T: Add<Rhs, Output = Output>
        + Sub<Rhs, Output = Output>
        + Mul<Rhs, Output = Output>
        + Div<Rhs, Output = Output>
        + Rem<Rhs, Output = Output>
{
}

/// A number: identities, arithmetic and parsing in a radix.
pub trait Zel: Sized + PartialEq + Zero + One + ZelOps {
    type FromStrRadixErr;
    fn from_str_radix(s: &str, radix: u32) -> Result<Self, Self::FromStrRadixErr>;
}

/// Conversion to primitive numbers; `None` when the value does not fit.
///
/// Only `to_i64` and `to_u64` are required; the rest go through them.
pub trait ToPrimitive {
    fn to_i64(&self) -> Option<i64>;
    fn to_u64(&self) -> Option<u64>;

    fn to_isize(&self) -> Option<isize> {
        self.to_i64().and_then(|n| isize::try_from(n).ok())
    }
    fn to_i8(&self) -> Option<i8> {
        self.to_i64().and_then(|n| i8::try_from(n).ok())
    }
    fn to_i16(&self) -> Option<i16> {
        self.to_i64().and_then(|n| i16::try_from(n).ok())
    }
    fn to_i32(&self) -> Option<i32> {
        self.to_i64().and_then(|n| i32::try_from(n).ok())
    }
    fn to_i128(&self) -> Option<i128> {
        match self.to_i64() {
            Some(n) => Some(From::from(n)),
            None => self.to_u64().map(|n| n as i128),
        }
    }
    fn to_usize(&self) -> Option<usize> {
        self.to_u64().and_then(|n| usize::try_from(n).ok())
    }
    fn to_u8(&self) -> Option<u8> {
        self.to_u64().and_then(|n| u8::try_from(n).ok())
    }
    fn to_u16(&self) -> Option<u16> {
        self.to_u64().and_then(|n| u16::try_from(n).ok())
    }
    fn to_u32(&self) -> Option<u32> {
        self.to_u64().and_then(|n| u32::try_from(n).ok())
    }
    fn to_u128(&self) -> Option<u128> {
        self.to_u64().map(|n| n as u128)
    }
    fn to_f32(&self) -> Option<f32> {
        match self.to_i64() {
            Some(n) => Some(n as f32),
            None => self.to_u64().map(|n| n as f32),
        }
    }
    fn to_f64(&self) -> Option<f64> {
        match self.to_i64() {
            Some(n) => Some(n as f64),
            None => self.to_u64().map(|n| n as f64),
        }
    }
}

/// Conversion from primitive numbers; `None` when the value does not fit.
///
/// Only `from_i64` and `from_u64` are required; the rest go through them.
pub trait FromPrimitive: Sized {
    fn from_i64(n: i64) -> Option<Self>;
    fn from_u64(n: u64) -> Option<Self>;

    fn from_isize(n: isize) -> Option<Self> {
        n.to_i64().and_then(Self::from_i64)
    }
    fn from_i8(n: i8) -> Option<Self> {
        Self::from_i64(From::from(n))
    }
    fn from_i16(n: i16) -> Option<Self> {
        Self::from_i64(From::from(n))
    }
    fn from_i32(n: i32) -> Option<Self> {
        Self::from_i64(From::from(n))
    }
    fn from_i128(n: i128) -> Option<Self> {
        match n.to_i64() {
            Some(n) => Self::from_i64(n),
            None => n.to_u64().and_then(Self::from_u64),
        }
    }
    fn from_usize(n: usize) -> Option<Self> {
        n.to_u64().and_then(Self::from_u64)
    }
    fn from_u8(n: u8) -> Option<Self> {
        Self::from_u64(From::from(n))
    }
    fn from_u16(n: u16) -> Option<Self> {
        Self::from_u64(From::from(n))
    }
    fn from_u32(n: u32) -> Option<Self> {
        Self::from_u64(From::from(n))
    }
    fn from_u128(n: u128) -> Option<Self> {
        n.to_u64().and_then(Self::from_u64)
    }
    fn from_f32(n: f32) -> Option<Self> {
        match n.to_i64() {
            Some(n) => Self::from_i64(n),
            None => n.to_u64().and_then(Self::from_u64),
        }
    }
    fn from_f64(n: f64) -> Option<Self> {
        match n.to_i64() {
            Some(n) => Self::from_i64(n),
            None => n.to_u64().and_then(Self::from_u64),
        }
    }
}

/// A checked conversion from any number.
pub trait ZelCast: Sized + ToPrimitive {
    fn from<T: ToPrimitive>(n: T) -> Option<Self>;
}

/// Numbers with a sign.
pub trait Signed: Sized + Zel + Neg<Output = Self> {
    fn abs(&self) -> Self;
    /// The positive difference: `self - other` when greater, else zero.
    fn abs_sub(&self, other: &Self) -> Self;
    fn signum(&self) -> Self;
    fn is_positive(&self) -> bool;
    fn is_negative(&self) -> bool;
}

/// Numbers without a sign.
pub trait Unsigned: Zel {}

/// Floating-point numbers.
pub trait Float: Zel + Copy + PartialOrd + Neg<Output = Self> + ZelCast {
    fn nan() -> Self;
    fn infinity() -> Self;
    fn neg_infinity() -> Self;
    fn neg_zero() -> Self;
    fn min_value() -> Self;
    fn min_positive_value() -> Self;
    fn max_value() -> Self;
    fn is_nan(self) -> bool;
    fn is_infinite(self) -> bool;
    fn is_finite(self) -> bool;
    fn is_normal(self) -> bool;
    fn classify(self) -> FpCategory;
    fn floor(self) -> Self;
    fn ceil(self) -> Self;
    fn round(self) -> Self;
    fn trunc(self) -> Self;
    fn fract(self) -> Self;
    fn abs(self) -> Self;
    fn signum(self) -> Self;
    fn is_sign_positive(self) -> bool;
    fn is_sign_negative(self) -> bool;
    fn mul_add(self, a: Self, b: Self) -> Self;
    fn recip(self) -> Self;
    fn powi(self, n: i32) -> Self;
    fn powf(self, n: Self) -> Self;
    fn sqrt(self) -> Self;
    fn exp(self) -> Self;
    fn exp2(self) -> Self;
    fn ln(self) -> Self;
    fn log(self, base: Self) -> Self;
    fn log2(self) -> Self;
    fn log10(self) -> Self;
    fn max(self, other: Self) -> Self;
    fn min(self, other: Self) -> Self;
    fn abs_sub(self, other: Self) -> Self;
    fn cbrt(self) -> Self;
    fn hypot(self, other: Self) -> Self;
    fn sin(self) -> Self;
    fn cos(self) -> Self;
    fn tan(self) -> Self;
    fn asin(self) -> Self;
    fn acos(self) -> Self;
    fn atan(self) -> Self;
    fn atan2(self, other: Self) -> Self;
    fn sin_cos(self) -> (Self, Self);
    fn exp_m1(self) -> Self;
    fn ln_1p(self) -> Self;
    fn sinh(self) -> Self;
    fn cosh(self) -> Self;
    fn tanh(self) -> Self;
    fn asinh(self) -> Self;
    fn acosh(self) -> Self;
    fn atanh(self) -> Self;
    /// Mantissa, exponent and sign with `sign * mantissa * 2^exponent == self`.
    fn integer_decode(self) -> (u64, i16, i8);
    fn epsilon() -> Self;
    fn to_degrees(self) -> Self;
    fn to_radians(self) -> Self;
}

// ---- integers ----

macro_rules! int_common {
    ($($t:ident)*) => {$(
        impl Zero for $t {
            fn zero() -> Self { 0 }
            fn is_zero(&self) -> bool { *self == 0 }
        }
        impl One for $t {
            fn one() -> Self { 1 }
        }
        impl Zel for $t {
            type FromStrRadixErr = ParseIntError;
            fn from_str_radix(s: &str, radix: u32) -> Result<Self, ParseIntError> {
                <$t>::from_str_radix(s, radix)
            }
        }
        impl ToPrimitive for $t {
            fn to_i64(&self) -> Option<i64> { i64::try_from(*self).ok() }
            fn to_u64(&self) -> Option<u64> { u64::try_from(*self).ok() }
            fn to_i128(&self) -> Option<i128> { i128::try_from(*self).ok() }
            fn to_u128(&self) -> Option<u128> { u128::try_from(*self).ok() }
            fn to_f32(&self) -> Option<f32> { Some(*self as f32) }
            fn to_f64(&self) -> Option<f64> { Some(*self as f64) }
        }
    )*};
}
int_common!(i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize);

macro_rules! int_signed {
    ($($t:ident)*) => {$(
        impl Signed for $t {
            fn abs(&self) -> Self { <$t>::abs(*self) }
            fn abs_sub(&self, other: &Self) -> Self { if *self <= *other { 0 } else { *self - *other } }
            fn signum(&self) -> Self { <$t>::signum(*self) }
            fn is_positive(&self) -> bool { *self > 0 }
            fn is_negative(&self) -> bool { *self < 0 }
        }
    )*};
}
int_signed!(i8 i16 i32 i64 i128 isize);

macro_rules! int_unsigned {
    ($($t:ident)*) => {$( impl Unsigned for $t {} )*};
}
int_unsigned!(u8 u16 u32 u64 u128 usize);

// ---- conversions common to every primitive ----

// Every `from_*` converts through the source's own `ToPrimitive`, so both
// directions share one set of range checks.
macro_rules! from_and_cast {
    ($($t:ident $to:ident,)*) => {$(
        impl FromPrimitive for $t {
            fn from_i64(n: i64) -> Option<Self> { n.$to() }
            fn from_u64(n: u64) -> Option<Self> { n.$to() }
            fn from_isize(n: isize) -> Option<Self> { n.$to() }
            fn from_i8(n: i8) -> Option<Self> { n.$to() }
            fn from_i16(n: i16) -> Option<Self> { n.$to() }
            fn from_i32(n: i32) -> Option<Self> { n.$to() }
            fn from_i128(n: i128) -> Option<Self> { n.$to() }
            fn from_usize(n: usize) -> Option<Self> { n.$to() }
            fn from_u8(n: u8) -> Option<Self> { n.$to() }
            fn from_u16(n: u16) -> Option<Self> { n.$to() }
            fn from_u32(n: u32) -> Option<Self> { n.$to() }
            fn from_u128(n: u128) -> Option<Self> { n.$to() }
            fn from_f32(n: f32) -> Option<Self> { n.$to() }
            fn from_f64(n: f64) -> Option<Self> { n.$to() }
        }
        impl ZelCast for $t {
            fn from<T: ToPrimitive>(n: T) -> Option<Self> { n.$to() }
        }
    )*};
}
from_and_cast! {
    i8 to_i8, i16 to_i16, i32 to_i32, i64 to_i64, i128 to_i128, isize to_isize,
    u8 to_u8, u16 to_u16, u32 to_u32, u64 to_u64, u128 to_u128, usize to_usize,
    f32 to_f32, f64 to_f64,
}

// ---- floats ----

/// Truncates `x` to integer type `$t`, or `None` when the result would not
/// fit (NaN and infinities included). `x` is an f64, which holds every f32
/// exactly, so both float types share these bounds.
macro_rules! float_to_int {
    ($x:expr, $t:ty) => {{
        let x: f64 = $x;
        // Both bounds are exact powers of two (or zero) in f64.
        let min = <$t>::MIN as f64;
        let limit = (<$t>::MAX / 2 + 1) as f64 * 2.0;
        // Anything above `min - 1` truncates to at least `min`; when `min - 1`
        // rounds back to `min`, no float lies between them.
        let above_min = if min - 1.0 != min {
            x > min - 1.0
        } else {
            x >= min
        };
        if above_min && x < limit {
            Some(x as $t)
        } else {
            None
        }
    }};
}

/// Why a float did not parse.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct ParseFloatError {
    kind: FloatErrorKind,
}

#[derive(Debug, Clone, PartialEq, Eq)]
enum FloatErrorKind {
    Empty,
    Invalid,
    BadRadix,
}

impl fmt::Display for ParseFloatError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(match self.kind {
            FloatErrorKind::Empty => "cannot parse a float from an empty string",
            FloatErrorKind::Invalid => "invalid float literal",
            FloatErrorKind::BadRadix => "radix must be between 2 and 36",
        })
    }
}

/// Parses `[+-](digits[.digits] | inf | infinity | nan)` in a radix from 2
/// to 36 (radix 10 goes to the standard parser instead, exponents and all).
fn parse_float(s: &str, radix: u32) -> Result<f64, ParseFloatError> {
    let err = |kind| Err(ParseFloatError { kind });
    if !(2..=36).contains(&radix) {
        return err(FloatErrorKind::BadRadix);
    }
    if s.is_empty() {
        return err(FloatErrorKind::Empty);
    }
    let (negative, body) = match s.as_bytes()[0] {
        b'-' => (true, &s[1..]),
        b'+' => (false, &s[1..]),
        _ => (false, s),
    };
    let value = if body.eq_ignore_ascii_case("inf") || body.eq_ignore_ascii_case("infinity") {
        f64::INFINITY
    } else if body.eq_ignore_ascii_case("nan") {
        f64::NAN
    } else {
        let (int, frac) = match body.find('.') {
            Some(dot) => (&body[..dot], &body[dot + 1..]),
            None => (body, ""),
        };
        if int.is_empty() && frac.is_empty() {
            return err(FloatErrorKind::Invalid);
        }
        let base = radix as f64;
        let mut value = 0.0;
        for c in int.chars() {
            match c.to_digit(radix) {
                Some(d) => value = value * base + d as f64,
                None => return err(FloatErrorKind::Invalid),
            }
        }
        let mut scale = 1.0;
        for c in frac.chars() {
            match c.to_digit(radix) {
                Some(d) => {
                    scale /= base;
                    value += d as f64 * scale;
                }
                None => return err(FloatErrorKind::Invalid),
            }
        }
        value
    };
    Ok(if negative { -value } else { value })
}

macro_rules! float_common {
    ($($t:ident $bits:ident)*) => {$(
        impl Zero for $t {
            fn zero() -> Self { 0.0 }
            fn is_zero(&self) -> bool { *self == 0.0 }
        }
        impl One for $t {
            fn one() -> Self { 1.0 }
        }
        impl Zel for $t {
            type FromStrRadixErr = ParseFloatError;
            fn from_str_radix(s: &str, radix: u32) -> Result<Self, ParseFloatError> {
                if radix == 10 {
                    // Parsed in its own width, so that it rounds only once.
                    return s.parse().map_err(|_| ParseFloatError {
                        kind: if s.is_empty() { FloatErrorKind::Empty } else { FloatErrorKind::Invalid },
                    });
                }
                parse_float(s, radix).map(|v| v as $t)
            }
        }
        impl ToPrimitive for $t {
            fn to_i64(&self) -> Option<i64> { float_to_int!(From::from(*self), i64) }
            fn to_u64(&self) -> Option<u64> { float_to_int!(From::from(*self), u64) }
            fn to_i128(&self) -> Option<i128> { float_to_int!(From::from(*self), i128) }
            fn to_u128(&self) -> Option<u128> { float_to_int!(From::from(*self), u128) }
            fn to_f32(&self) -> Option<f32> {
                let x: f64 = From::from(*self);
                // Out-of-range finite values do not fit; NaN and infinities do.
                if x.is_finite() && (x > f32::MAX as f64 || x < f32::MIN as f64) {
                    None
                } else {
                    Some(x as f32)
                }
            }
            fn to_f64(&self) -> Option<f64> { Some(From::from(*self)) }
        }
        impl Signed for $t {
            fn abs(&self) -> Self { $t::from_bits(self.to_bits() & !(1 << ($bits::BITS - 1))) }
            fn abs_sub(&self, other: &Self) -> Self { <$t>::max(*self - *other, 0.0) }
            fn signum(&self) -> Self {
                if self.is_nan() { $t::NAN } else if self.is_sign_negative() { -1.0 } else { 1.0 }
            }
            fn is_positive(&self) -> bool { self.is_sign_positive() && !self.is_nan() }
            fn is_negative(&self) -> bool { self.is_sign_negative() && !self.is_nan() }
        }
    )*};
}
float_common!(f32 u32 f64 u64);

#[cfg(feature = "std")]
macro_rules! float_std {
    ($($t:ident $fraction:literal $exponent_mask:literal $bias:literal)*) => {$(
        impl Float for $t {
            fn nan() -> Self { $t::NAN }
            fn infinity() -> Self { $t::INFINITY }
            fn neg_infinity() -> Self { $t::NEG_INFINITY }
            fn neg_zero() -> Self { -0.0 }
            fn min_value() -> Self { $t::MIN }
            fn min_positive_value() -> Self { $t::MIN_POSITIVE }
            fn max_value() -> Self { $t::MAX }
            fn is_nan(self) -> bool { $t::is_nan(self) }
            fn is_infinite(self) -> bool { $t::is_infinite(self) }
            fn is_finite(self) -> bool { $t::is_finite(self) }
            fn is_normal(self) -> bool { $t::is_normal(self) }
            fn classify(self) -> FpCategory { $t::classify(self) }
            fn floor(self) -> Self { $t::floor(self) }
            fn ceil(self) -> Self { $t::ceil(self) }
            fn round(self) -> Self { $t::round(self) }
            fn trunc(self) -> Self { $t::trunc(self) }
            fn fract(self) -> Self { $t::fract(self) }
            fn abs(self) -> Self { $t::abs(self) }
            fn signum(self) -> Self { $t::signum(self) }
            fn is_sign_positive(self) -> bool { $t::is_sign_positive(self) }
            fn is_sign_negative(self) -> bool { $t::is_sign_negative(self) }
            fn mul_add(self, a: Self, b: Self) -> Self { $t::mul_add(self, a, b) }
            fn recip(self) -> Self { $t::recip(self) }
            fn powi(self, n: i32) -> Self { $t::powi(self, n) }
            fn powf(self, n: Self) -> Self { $t::powf(self, n) }
            fn sqrt(self) -> Self { $t::sqrt(self) }
            fn exp(self) -> Self { $t::exp(self) }
            fn exp2(self) -> Self { $t::exp2(self) }
            fn ln(self) -> Self { $t::ln(self) }
            fn log(self, base: Self) -> Self { $t::log(self, base) }
            fn log2(self) -> Self { $t::log2(self) }
            fn log10(self) -> Self { $t::log10(self) }
            fn max(self, other: Self) -> Self { $t::max(self, other) }
            fn min(self, other: Self) -> Self { $t::min(self, other) }
            fn abs_sub(self, other: Self) -> Self { $t::max(self - other, 0.0) }
            fn cbrt(self) -> Self { $t::cbrt(self) }
            fn hypot(self, other: Self) -> Self { $t::hypot(self, other) }
            fn sin(self) -> Self { $t::sin(self) }
            fn cos(self) -> Self { $t::cos(self) }
            fn tan(self) -> Self { $t::tan(self) }
            fn asin(self) -> Self { $t::asin(self) }
            fn acos(self) -> Self { $t::acos(self) }
            fn atan(self) -> Self { $t::atan(self) }
            fn atan2(self, other: Self) -> Self { $t::atan2(self, other) }
            fn sin_cos(self) -> (Self, Self) { $t::sin_cos(self) }
            fn exp_m1(self) -> Self { $t::exp_m1(self) }
            fn ln_1p(self) -> Self { $t::ln_1p(self) }
            fn sinh(self) -> Self { $t::sinh(self) }
            fn cosh(self) -> Self { $t::cosh(self) }
            fn tanh(self) -> Self { $t::tanh(self) }
            fn asinh(self) -> Self { $t::asinh(self) }
            fn acosh(self) -> Self { $t::acosh(self) }
            fn atanh(self) -> Self { $t::atanh(self) }
            fn integer_decode(self) -> (u64, i16, i8) {
                let bits: u64 = From::from(self.to_bits());
                let sign = if self.is_sign_negative() { -1 } else { 1 };
                let biased = ((bits >> $fraction) & $exponent_mask) as i16;
                let fraction = bits & ((1 << $fraction) - 1);
                // Subnormals lack the implicit leading bit but share the
                // smallest normal's exponent: doubling them keeps one formula.
                let mantissa = if biased == 0 { fraction << 1 } else { fraction | (1 << $fraction) };
                (mantissa, biased - ($bias + $fraction), sign)
            }
            fn epsilon() -> Self { $t::EPSILON }
            fn to_degrees(self) -> Self { $t::to_degrees(self) }
            fn to_radians(self) -> Self { $t::to_radians(self) }
        }
    )*};
}
#[cfg(feature = "std")]
float_std!(f32 23 0xff 127 f64 52 0x7ff 1023);

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn float_to_int_edges() {
        assert_eq!(127.9f64.to_i8(), Some(127));
        assert_eq!(128.0f64.to_i8(), None);
        assert_eq!((-128.9f64).to_i8(), Some(-128));
        assert_eq!((-129.0f64).to_i8(), None);
        assert_eq!((-0.9f32).to_u8(), Some(0));
        assert_eq!((-1.0f32).to_u8(), None);
        // 2^63 is the first f64 past i64::MAX; -2^63 is exactly i64::MIN.
        assert_eq!(9223372036854775808.0f64.to_i64(), None);
        assert_eq!((-9223372036854775808.0f64).to_i64(), Some(i64::MIN));
        assert_eq!(
            18446744073709549568.0f64.to_u64(),
            Some(18446744073709549568)
        );
        assert_eq!(18446744073709551616.0f64.to_u64(), None);
        assert_eq!(f32::MAX.to_u128(), Some(f32::MAX as u128));
        assert_eq!(f64::MAX.to_u128(), None);
        assert_eq!(f64::NAN.to_i32(), None);
        assert_eq!(f64::INFINITY.to_u64(), None);
        assert_eq!(f64::MAX.to_f32(), None);
        assert!(f64::NAN.to_f32().unwrap().is_nan());
    }

    #[test]
    fn int_conversions() {
        assert_eq!(u128::MAX.to_i128(), None);
        assert_eq!(u64::MAX.to_i128(), Some(u64::MAX as i128));
        assert_eq!((-1i128).to_u128(), None);
        assert_eq!(i128::MIN.to_i64(), None);
        assert_eq!(300u16.to_u8(), None);
        assert_eq!(<u8 as FromPrimitive>::from_i64(-1), None);
        assert_eq!(<i16 as FromPrimitive>::from_f64(-32768.5), Some(-32768));
        assert_eq!(
            <u128 as FromPrimitive>::from_i128(i128::MAX),
            Some(i128::MAX as u128)
        );
        assert_eq!(<i8 as ZelCast>::from(200u64), None);
        assert_eq!(<f32 as ZelCast>::from(u128::MAX), Some(u128::MAX as f32));
    }

    #[cfg(feature = "std")]
    #[test]
    fn integer_decode_rebuilds_the_value() {
        for &x in &[
            1.0f64,
            -2.5,
            0.1,
            f64::MAX,
            f64::MIN_POSITIVE,
            5e-324,
            0.0,
            -0.0,
        ] {
            let (m, e, s) = Float::integer_decode(x);
            // Two steps, so that no partial power of two underflows.
            let half = e as i32 / 2;
            let rebuilt = s as f64 * m as f64 * 2f64.powi(half) * 2f64.powi(e as i32 - half);
            assert_eq!(rebuilt, x, "{}", x);
        }
        assert_eq!(Float::integer_decode(1.0f64), (1 << 52, -52, 1));
        assert_eq!(Float::integer_decode(-1.5f32), (3 << 22, -23, -1));
        assert_eq!(Float::integer_decode(f32::from_bits(1)), (2, -150, 1));
        assert_eq!(Float::integer_decode(f64::from_bits(1)), (2, -1075, 1));
    }

    #[test]
    fn radix_parsing() {
        assert_eq!(<f64 as Zel>::from_str_radix("-ff.8", 16), Ok(-255.5));
        assert_eq!(<f32 as Zel>::from_str_radix("1e3", 10), Ok(1000.0));
        assert!(<f64 as Zel>::from_str_radix("12", 2).is_err());
        assert!(<f64 as Zel>::from_str_radix(".", 2).is_err());
        assert!(<f64 as Zel>::from_str_radix("1", 37).is_err());
        assert_eq!(<i32 as Zel>::from_str_radix("-7f", 16), Ok(-127));
    }
}
