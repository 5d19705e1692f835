//! The generated code must compile, warning-free, and behave wherever a user
//! may put a derive: next to items that take the names of the prelude, of
//! `core`, `std` and the trait library; with no prelude at all; with the
//! traits imported; and with
//! the definition handed over by a `macro_rules!` macro.

#![deny(
    warnings,
    unused_qualifications,
    trivial_casts,
    trivial_numeric_casts,
    unused_results,
    unsafe_code
)]
#![deny(rust_2018_idioms)]

/// Items in the type and value namespaces under the names that generated
/// code might use without a full path.
pub mod shadowed {
    use ::zel_derive::{
        Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zel, ZelCast, ZelOps, Zero,
    };

    #[allow(dead_code)]
    pub struct Option;
    #[allow(dead_code)]
    pub struct Some;
    #[allow(dead_code)]
    pub struct None;
    #[allow(dead_code)]
    pub struct Result;
    #[allow(dead_code)]
    pub struct Ok;
    #[allow(dead_code)]
    pub struct Err;
    #[allow(dead_code)]
    pub struct Vec;
    #[allow(dead_code)]
    pub struct String;
    #[allow(dead_code)]
    pub struct Box;
    #[allow(dead_code)]
    pub struct FpCategory;
    #[allow(dead_code)]
    pub struct ParseIntError;
    #[allow(dead_code)]
    pub fn drop() {}

    /// A local `core` that has the same paths as the real one: only `::core`
    /// reaches the real one here.
    #[allow(dead_code)]
    pub mod core {
        pub mod option {
            pub struct Option;
        }
        pub mod result {
            pub struct Result;
        }
        pub mod ops {
            pub trait Add {}
            pub trait Sub {}
            pub trait Mul {}
            pub trait Div {}
            pub trait Rem {}
            pub trait Neg {}
        }
        pub mod num {
            pub struct FpCategory;
        }
        pub mod primitive {}
        pub mod marker {
            pub trait Sized {}
        }
    }
    #[allow(dead_code)]
    pub mod std {
        pub mod option {
            pub struct Option;
        }
    }
    // The default path must not depend on these names either.
    #[allow(dead_code)]
    pub mod zel_traits {}
    #[allow(dead_code)]
    pub mod _zel_traits {}

    // Traits of the prelude, and the trait library's own names, as other items.
    #[allow(dead_code)]
    pub trait From {}
    #[allow(dead_code)]
    pub trait Into {}
    #[allow(dead_code)]
    pub trait PartialEq {}
    #[allow(dead_code)]
    pub trait PartialOrd {}
    #[allow(dead_code)]
    pub trait Clone {}
    #[allow(dead_code)]
    pub trait Copy {}
    #[allow(dead_code)]
    pub trait Default {}
    #[allow(dead_code)]
    pub trait Sized {}
    #[allow(dead_code)]
    pub trait Fn {}
    #[allow(dead_code)]
    pub trait FnOnce {}
    #[allow(dead_code)]
    pub trait Iterator {}
    #[allow(dead_code)]
    pub struct Add;
    #[allow(dead_code)]
    pub struct Sub;
    #[allow(dead_code)]
    pub struct Mul;
    #[allow(dead_code)]
    pub struct Div;
    #[allow(dead_code)]
    pub struct Rem;
    #[allow(dead_code)]
    pub struct Neg;
    #[allow(dead_code)]
    pub struct Zero;
    #[allow(dead_code)]
    pub struct One;
    #[allow(dead_code)]
    pub struct Zel;
    #[allow(dead_code)]
    pub struct Float;
    #[allow(dead_code)]
    pub struct Signed;
    #[allow(dead_code)]
    pub struct Unsigned;
    #[allow(dead_code)]
    pub struct FromPrimitive;
    #[allow(dead_code)]
    pub struct ToPrimitive;
    #[allow(dead_code)]
    pub struct ZelCast;
    #[allow(dead_code)]
    pub struct ZelOps;

    /// Everything a signed float can take. `f64` also has inherent methods
    /// named like the traits' (a deprecated `abs_sub` among them).
    #[derive(
        Debug,
        Clone,
        Copy,
        PartialEq,
        PartialOrd,
        ZelOps,
        Zero,
        One,
        Zel,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Float,
        Signed,
    )]
    pub struct Real(pub f64);

    #[derive(
        Debug,
        Clone,
        Copy,
        PartialEq,
        ZelOps,
        Zero,
        One,
        Zel,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Unsigned,
    )]
    pub struct Count(pub u32);

    /// The field's type written as a qualified path.
    #[derive(
        Debug,
        Clone,
        Copy,
        PartialEq,
        ZelOps,
        Zero,
        One,
        Zel,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Signed,
    )]
    pub struct Qualified(pub <i64 as ::core::ops::Add>::Output);

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[repr(i32)]
    pub enum Level {
        Low = -1,
        Mid = 0,
        High = 1 << 10,
    }

    impl ::core::ops::Neg for Real {
        type Output = Real;
        fn neg(self) -> Real {
            Real(-self.0)
        }
    }

    impl ::core::ops::Neg for Qualified {
        type Output = Qualified;
        fn neg(self) -> Qualified {
            Qualified(-self.0)
        }
    }

    /// The same with the library named by the attribute: these impls are
    /// not wrapped, so they meet the shadows directly.
    pub mod renamed {
        use super::*;
        use ::zel_traits as zt;

        #[derive(
            Debug,
            Clone,
            Copy,
            PartialEq,
            PartialOrd,
            ZelOps,
            Zero,
            One,
            Zel,
            FromPrimitive,
            ToPrimitive,
            ZelCast,
            Float,
            Signed,
        )]
        #[zel_traits = "zt"]
        pub struct Real(pub f32);

        #[derive(
            Debug,
            Clone,
            Copy,
            PartialEq,
            ZelOps,
            Zero,
            One,
            Zel,
            FromPrimitive,
            ToPrimitive,
            ZelCast,
            Unsigned,
        )]
        #[zel_traits = "zt"]
        pub struct Count(pub u8);

        #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
        #[zel_traits = "zt"]
        pub enum Level {
            Low = -1,
            High = 7,
        }

        impl ::core::ops::Neg for Real {
            type Output = Real;
            fn neg(self) -> Real {
                Real(-self.0)
            }
        }
    }
}

/// No prelude at all: generated code must spell out everything.
pub mod bare {
    #![no_implicit_prelude]

    use ::zel_derive::{
        Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zel, ZelCast, ZelOps, Zero,
    };
    use ::zel_traits as zt;

    #[derive(
        ::core::fmt::Debug,
        ::core::clone::Clone,
        ::core::marker::Copy,
        ::core::cmp::PartialEq,
        ::core::cmp::PartialOrd,
        ZelOps,
        Zero,
        One,
        Zel,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Float,
        Signed,
    )]
    pub struct Real(pub f64);

    #[derive(
        ::core::fmt::Debug,
        ::core::clone::Clone,
        ::core::marker::Copy,
        ::core::cmp::PartialEq,
        ZelOps,
        Zero,
        One,
        Zel,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Unsigned,
    )]
    #[zel_traits = "zt"]
    pub struct Count(pub u16);

    #[derive(
        ::core::fmt::Debug,
        ::core::clone::Clone,
        ::core::marker::Copy,
        ::core::cmp::PartialEq,
        FromPrimitive,
        ToPrimitive,
    )]
    pub enum Level {
        Low = -1,
        High = 7,
    }

    #[derive(
        ::core::fmt::Debug,
        ::core::clone::Clone,
        ::core::marker::Copy,
        ::core::cmp::PartialEq,
        FromPrimitive,
        ToPrimitive,
    )]
    #[zel_traits = "zt"]
    pub enum LevelZt {
        Low = -1,
        High = 7,
    }

    impl ::core::ops::Neg for Real {
        type Output = Real;
        fn neg(self) -> Real {
            Real(-self.0)
        }
    }
}

/// Every trait already imported: the generated paths must not trip
/// `unused_qualifications` at the derive site.
pub mod imported {
    use ::zel_derive::{
        Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zel, ZelCast, ZelOps, Zero,
    };
    #[allow(unused_imports)]
    use ::zel_traits::{
        Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zel, ZelCast, ZelOps, Zero,
    };
    #[allow(unused_imports)]
    use core::ops::{Add, Div, Mul, Neg, Rem, Sub};
    use zel_traits as zt;

    #[derive(
        Debug,
        Clone,
        Copy,
        PartialEq,
        PartialOrd,
        ZelOps,
        Zero,
        One,
        Zel,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Float,
        Signed,
    )]
    #[zel_traits = "zt"]
    pub struct Real(pub f64);

    #[derive(
        Debug,
        Clone,
        Copy,
        PartialEq,
        ZelOps,
        Zero,
        One,
        Zel,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Unsigned,
    )]
    pub struct Count(pub u64);

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[zel_traits = "zt"]
    pub enum Level {
        Low = -1,
        High = 7,
    }

    impl Neg for Real {
        type Output = Real;
        fn neg(self) -> Real {
            Real(-self.0)
        }
    }
}

/// Definitions built by a macro: fragments reach the derive as invisible
/// groups (the field type, the attribute's value, the discriminants).
pub mod via_macro {
    use ::zel_derive::{
        FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zel, ZelCast, ZelOps, Zero,
    };
    use zel_traits as zt;

    macro_rules! number {
        ($name:ident, $t:ty, $sign:ident) => {
            #[derive(
                Debug,
                Clone,
                Copy,
                PartialEq,
                ZelOps,
                Zero,
                One,
                Zel,
                FromPrimitive,
                ToPrimitive,
                ZelCast,
                $sign,
            )]
            pub struct $name(pub $t);
        };
        ($name:ident, $t:ty, $sign:ident, $path:literal) => {
            #[derive(
                Debug,
                Clone,
                Copy,
                PartialEq,
                ZelOps,
                Zero,
                One,
                Zel,
                FromPrimitive,
                ToPrimitive,
                ZelCast,
                $sign,
            )]
            #[zel_traits = $path]
            pub struct $name(pub $t);
        };
    }

    macro_rules! level {
        ($name:ident, $low:expr, $high:expr $(, $path:literal)?) => {
            #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
            $(#[zel_traits = $path])?
            pub enum $name {
                Low = $low,
                High = $high,
            }
        };
    }

    number!(Count, u32, Unsigned);
    number!(CountZt, u32, Unsigned, "zt");
    number!(Int, i64, Signed);
    level!(Level, -1, 1 << 3);
    level!(LevelZt, -1, 1 << 3, "zt");

    impl ::core::ops::Neg for Int {
        type Output = Int;
        fn neg(self) -> Int {
            Int(-self.0)
        }
    }
}

use zel_traits::{Float, FromPrimitive, One, Signed, ToPrimitive, Zel, ZelCast, Zero};

fn assert_unsigned<U: zel_traits::Unsigned>() {}

#[test]
fn shadowed_newtypes_work() {
    use shadowed::{Count, Qualified, Real};

    assert_eq!(<Real as Zero>::zero(), Real(0.0));
    assert!(<Real as One>::one().is_one());
    assert_eq!(
        Real(1.5) + Real(2.0) * Real(3.0) - Real(1.0) / Real(4.0),
        Real(7.25)
    );
    assert_eq!(Real(7.5) % Real(2.0), Real(1.5));
    assert_eq!(<Real as Zel>::from_str_radix("1.1", 2), Ok(Real(1.5)));
    assert_eq!(Real::from_i64(-3), Some(Real(-3.0)));
    assert_eq!(Real(2.5).to_u8(), Some(2));
    assert_eq!(<Real as ZelCast>::from(9u8), Some(Real(9.0)));
    assert_eq!(<Real as Float>::sqrt(Real(9.0)), Real(3.0));
    assert_eq!(<Real as Float>::abs_sub(Real(1.0), Real(3.0)), Real(0.0));
    assert_eq!(
        <Real as Float>::integer_decode(Real(1.0)),
        <f64 as Float>::integer_decode(1.0)
    );
    assert_eq!(
        <Real as Float>::classify(Real(0.0)),
        ::core::num::FpCategory::Zero
    );
    assert_eq!(<Real as Signed>::abs(&Real(-2.0)), Real(2.0));
    assert_eq!(<Real as Signed>::abs_sub(&Real(5.0), &Real(3.0)), Real(2.0));
    assert!(<Real as Signed>::is_negative(&Real(-0.5)));

    assert_eq!(<Count as Zel>::from_str_radix("ff", 16), Ok(Count(255)));
    assert_eq!(
        <Count as Zel>::from_str_radix("-1", 10).unwrap_err(),
        <u32 as Zel>::from_str_radix("-1", 10).unwrap_err()
    );
    assert_eq!(Count(7) % Count(4), Count(3));
    assert_eq!(Count::from_i64(-1), None);
    assert_eq!(Count(300).to_u8(), None);
    assert_unsigned::<Count>();

    assert_eq!(Qualified(-4) + Qualified(1), Qualified(-3));
    assert_eq!(<Qualified as Signed>::signum(&Qualified(-4)), Qualified(-1));
    assert_eq!(Qualified::from_u64(u64::MAX), None);
    assert_eq!(
        <Qualified as ZelCast>::from(u32::MAX),
        Some(Qualified(u32::MAX as i64))
    );
    assert!(<Qualified as Zero>::zero().is_zero());
}

#[test]
fn conversions_in_the_shadowed_scope() {
    use shadowed::Level;
    assert_eq!(<Level as FromPrimitive>::from_i64(1024), Some(Level::High));
    assert_eq!(<Level as FromPrimitive>::from_u64(u64::MAX), None);
    assert_eq!(<Level as FromPrimitive>::from_u64(0), Some(Level::Mid));
    assert_eq!(<Level as ToPrimitive>::to_i64(&Level::Low), Some(-1));
    assert_eq!(<Level as ToPrimitive>::to_u64(&Level::Low), None);
    assert_eq!(<Level as ToPrimitive>::to_u64(&Level::High), Some(1024));

    use shadowed::renamed::Level as LevelZt;
    assert_eq!(<LevelZt as FromPrimitive>::from_u64(u64::MAX), None);
    assert_eq!(<LevelZt as ToPrimitive>::to_u64(&LevelZt::High), Some(7));
    assert_eq!(<LevelZt as ToPrimitive>::to_u64(&LevelZt::Low), None);
}

#[test]
fn shadowed_with_the_attribute() {
    use shadowed::renamed::{Count, Real};
    assert_eq!(<Real as Float>::powi(Real(2.0), 3), Real(8.0));
    assert_eq!(<Real as Float>::max(Real(2.0), Real(-3.0)), Real(2.0));
    assert_eq!(<Real as Signed>::abs(&Real(-2.0)), Real(2.0));
    assert_eq!(Real::from_f64(0.25), Some(Real(0.25)));
    assert_eq!(-Real(1.0) * Real(2.0), Real(-2.0));
    assert_eq!(Count::from_i32(256), None);
    assert_eq!(Count(200).to_i8(), None);
    assert_eq!(<Count as ZelCast>::from(255u64), Some(Count(255)));
    assert_eq!(<Count as One>::one() + <Count as Zero>::zero(), Count(1));
    assert_unsigned::<Count>();
}

#[test]
fn without_a_prelude() {
    use bare::{Count, Level, LevelZt, Real};
    assert_eq!(
        <Real as Float>::mul_add(Real(2.0), Real(3.0), Real(1.0)),
        Real(7.0)
    );
    assert_eq!(<Real as Float>::sin_cos(Real(0.0)), (Real(0.0), Real(1.0)));
    assert_eq!(<Real as Signed>::signum(&Real(-3.0)), Real(-1.0));
    assert_eq!(<Real as Zel>::from_str_radix("-8", 10), Ok(Real(-8.0)));
    assert_eq!(Real(1.0) - Real(0.5), Real(0.5));
    assert_eq!(Count::from_u64(65536), None);
    assert_eq!(Count(65535).to_i16(), None);
    assert_eq!(<Count as ZelCast>::from(7i8), Some(Count(7)));
    assert!(<Count as Zero>::zero().is_zero());
    assert_unsigned::<Count>();
    assert_eq!(Level::from_u64(u64::MAX), None);
    assert_eq!(Level::High.to_u64(), Some(7));
    assert_eq!(LevelZt::from_i64(7), Some(LevelZt::High));
    assert_eq!(LevelZt::Low.to_u64(), None);
}

#[test]
fn with_the_traits_imported() {
    use imported::{Count, Level, Real};
    assert_eq!(<Real as Float>::hypot(Real(3.0), Real(4.0)), Real(5.0));
    assert_eq!(<Real as Signed>::abs(&Real(-1.0)), Real(1.0));
    assert_eq!(Real(3.0) / Real(2.0), Real(1.5));
    assert_eq!(Count(u64::MAX).to_u64(), Some(u64::MAX));
    assert_eq!(Count::from_i64(-1), None);
    assert_eq!(<Count as Zel>::from_str_radix("10", 3), Ok(Count(3)));
    assert_unsigned::<Count>();
    assert_eq!(Level::from_u64(u64::MAX), None);
    assert_eq!(Level::High.to_i64(), Some(7));
}

#[test]
fn built_by_a_macro() {
    use via_macro::{Count, CountZt, Int, Level, LevelZt};
    assert_eq!(Count(5) * Count(3), Count(15));
    assert_eq!(<CountZt as Zel>::from_str_radix("z", 36), Ok(CountZt(35)));
    assert_eq!(CountZt::from_i64(-1), None);
    assert_unsigned::<Count>();
    assert_unsigned::<CountZt>();
    assert_eq!(<Int as Signed>::abs(&Int(-9)), Int(9));
    assert_eq!(-Int(2), Int(-2));
    assert_eq!(<Int as ZelCast>::from(3.5f32), Some(Int(3)));
    assert_eq!(Level::from_i64(8), Some(Level::High));
    assert_eq!(Level::Low.to_u64(), None);
    assert_eq!(LevelZt::from_u64(u64::MAX), None);
    assert_eq!(LevelZt::High.to_i64(), Some(8));
}
