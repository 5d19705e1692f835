//! Zero, One, Signed, Unsigned, ZelOps and Zel on newtypes: every method
//! forwards to the field's type and wraps the answer back.
//!
//! The types live in modules that import only the derives, so the generated
//! code cannot lean on trait imports at the derive site; the tests call the
//! traits by their full names.

use core::num::ParseIntError;

use zel_traits::{One, Signed, Unsigned, Zel, Zero};

/// The default path: impls wrapped in an anonymous const that brings in
/// `zel_traits` itself.
mod plain {
    use zel_derive::{One, Signed, Unsigned, Zel, ZelOps, Zero};

    #[derive(Debug, Clone, Copy, PartialEq, PartialOrd, ZelOps, Zero, One, Zel, Signed)]
    pub struct I(pub i32);

    #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, Unsigned)]
    pub struct U(pub u64);

    #[derive(Debug, Clone, Copy, PartialEq, PartialOrd, ZelOps, Zero, One, Zel, Signed)]
    pub struct F(pub f64);

    // `Signed` needs negation, which no derive provides.
    impl core::ops::Neg for I {
        type Output = I;
        fn neg(self) -> I {
            I(-self.0)
        }
    }

    impl core::ops::Neg for F {
        type Output = F;
        fn neg(self) -> F {
            F(-self.0)
        }
    }
}

/// The trait library reached only under another name.
mod renamed {
    use zel_derive::{One, Signed, Unsigned, Zel, ZelOps, Zero};
    use zel_traits as zt;

    #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, Signed)]
    #[zel_traits = "zt"]
    pub struct I(pub i8);

    // A raw string is a string too.
    #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, Unsigned)]
    #[zel_traits = r"zt"]
    pub struct U(pub u16);

    impl core::ops::Neg for I {
        type Output = I;
        fn neg(self) -> I {
            I(-self.0)
        }
    }
}

/// The name reaches the library through a re-export in another module.
mod reexported {
    pub mod facade {
        pub use zel_traits as numbers;
    }

    use self::facade::numbers as nums;
    use zel_derive::{One, Zero};

    #[derive(Debug, Clone, Copy, PartialEq, Zero, One)]
    #[zel_traits = "nums"]
    pub struct Z(pub u32);
}

/// A look-alike library: the attribute, not `zel_traits`, decides which
/// traits get implemented.
mod lookalike {
    pub mod fake {
        pub trait Zero: Sized {
            fn zero() -> Self;
            fn is_zero(&self) -> bool;
        }
        // Distinct from the real answers, so the test sees which impl ran.
        impl Zero for i32 {
            fn zero() -> Self {
                42
            }
            fn is_zero(&self) -> bool {
                *self == 42
            }
        }
    }

    use zel_derive::Zero;

    #[derive(Debug, PartialEq, Zero)]
    #[zel_traits = "fake"]
    pub struct L(pub i32);
}

/// A type that is no newtype: `Unsigned` takes any type.
mod any_shape {
    use zel_derive::Unsigned;

    #[derive(Debug, Clone, Copy, PartialEq, Unsigned)]
    pub struct Named {
        pub value: u32,
    }

    #[derive(Debug, Clone, Copy, PartialEq, Unsigned)]
    pub enum Bit {
        Off,
        On,
    }

    // What `Unsigned` requires, written by hand through a `u32` view.
    macro_rules! number_by_hand {
        ($t:ty, $get:expr, $make:expr) => {
            impl zel_traits::Zero for $t {
                fn zero() -> Self {
                    $make(0)
                }
                fn is_zero(&self) -> bool {
                    $get(*self) == 0
                }
            }
            impl zel_traits::One for $t {
                fn one() -> Self {
                    $make(1)
                }
            }
            number_by_hand!(@op $t, $get, $make, Add add +, Sub sub -, Mul mul *, Div div /, Rem rem %);
            impl zel_traits::Zel for $t {
                type FromStrRadixErr = core::num::ParseIntError;
                fn from_str_radix(s: &str, radix: u32) -> Result<Self, Self::FromStrRadixErr> {
                    u32::from_str_radix(s, radix).map($make)
                }
            }
        };
        (@op $t:ty, $get:expr, $make:expr, $($tr:ident $m:ident $o:tt),*) => {$(
            #[allow(clippy::suspicious_arithmetic_impl)]
            impl core::ops::$tr for $t {
                type Output = $t;
                fn $m(self, other: $t) -> $t {
                    $make($get(self) $o $get(other))
                }
            }
        )*};
    }

    number_by_hand!(Named, |n: Named| n.value, |value| Named { value });
    number_by_hand!(Bit, |b: Bit| b as u32, |v: u32| if v % 2 == 0 {
        Bit::Off
    } else {
        Bit::On
    });
}

fn assert_unsigned<T: Unsigned>() {}

#[test]
fn zero_and_one_forward_to_the_field() {
    assert_eq!(<plain::I as Zero>::zero(), plain::I(0));
    assert_eq!(<plain::I as One>::one(), plain::I(1));
    assert_eq!(<plain::U as Zero>::zero(), plain::U(0));
    assert_eq!(<plain::U as One>::one(), plain::U(1));
    assert_eq!(<renamed::I as Zero>::zero(), renamed::I(0));
    assert_eq!(<renamed::U as One>::one(), renamed::U(1));
    assert_eq!(<reexported::Z as Zero>::zero(), reexported::Z(0));
    assert_eq!(<reexported::Z as One>::one(), reexported::Z(1));

    for &v in &[i32::MIN, -1, 0, 1, 2, i32::MAX] {
        assert_eq!(plain::I(v).is_zero(), v.is_zero(), "{}", v);
        assert_eq!(plain::I(v).is_one(), v.is_one(), "{}", v);
    }
    for &v in &[0u64, 1, 2, u64::MAX] {
        assert_eq!(plain::U(v).is_zero(), v.is_zero(), "{}", v);
        assert_eq!(plain::U(v).is_one(), v.is_one(), "{}", v);
    }
    for &v in &[-0.0f64, 0.0, 1.0, 1.0 + f64::EPSILON, f64::NAN] {
        assert_eq!(plain::F(v).is_zero(), v.is_zero(), "{}", v);
        assert_eq!(plain::F(v).is_one(), v.is_one(), "{}", v);
    }
    assert!(renamed::I(0).is_zero() && !renamed::I(-1).is_zero());
    assert!(renamed::U(1).is_one() && !renamed::U(0).is_one());
    assert!(reexported::Z(0).is_zero() && reexported::Z(1).is_one());
}

#[test]
fn the_attribute_picks_the_trait_library() {
    use lookalike::fake::Zero as _;
    assert_eq!(
        <lookalike::L as lookalike::fake::Zero>::zero(),
        lookalike::L(42)
    );
    assert!(lookalike::L(42).is_zero());
    assert!(!lookalike::L(0).is_zero());
}

#[test]
fn signed_forwards_to_the_field() {
    let ints = [i32::MIN + 1, -7, -1, 0, 1, 7, i32::MAX];
    for &a in &ints {
        let x = plain::I(a);
        assert_eq!(Signed::abs(&x), plain::I(Signed::abs(&a)), "abs {}", a);
        assert_eq!(
            Signed::signum(&x),
            plain::I(Signed::signum(&a)),
            "signum {}",
            a
        );
        assert_eq!(x.is_positive(), a.is_positive(), "is_positive {}", a);
        assert_eq!(x.is_negative(), a.is_negative(), "is_negative {}", a);
        for &b in &[-3, 0, 5] {
            // Outside the extremes, where the difference itself overflows.
            if a.checked_sub(b).is_none() {
                continue;
            }
            assert_eq!(
                Signed::abs_sub(&x, &plain::I(b)),
                plain::I(Signed::abs_sub(&a, &b)),
                "abs_sub {} {}",
                a,
                b
            );
        }
    }
    // The order of the operands matters.
    assert_eq!(Signed::abs_sub(&plain::I(7), &plain::I(2)), plain::I(5));
    assert_eq!(Signed::abs_sub(&plain::I(2), &plain::I(7)), plain::I(0));

    // Float fields: the edge values only the inner type knows about.
    let floats = [
        f64::NEG_INFINITY,
        -2.5,
        -0.0,
        0.0,
        2.5,
        f64::INFINITY,
        f64::NAN,
    ];
    for &a in &floats {
        let x = plain::F(a);
        assert_eq!(
            Signed::abs(&x).0.to_bits(),
            Signed::abs(&a).to_bits(),
            "abs {}",
            a
        );
        assert_eq!(
            Signed::signum(&x).0.to_bits(),
            Signed::signum(&a).to_bits(),
            "signum {}",
            a
        );
        assert_eq!(
            x.is_positive(),
            Signed::is_positive(&a),
            "is_positive {}",
            a
        );
        assert_eq!(
            x.is_negative(),
            Signed::is_negative(&a),
            "is_negative {}",
            a
        );
        assert_eq!(
            Signed::abs_sub(&x, &plain::F(1.0)).0.to_bits(),
            Signed::abs_sub(&a, &1.0).to_bits(),
            "abs_sub {}",
            a
        );
    }

    let r = renamed::I(-5);
    assert_eq!(Signed::abs(&r), renamed::I(5));
    assert_eq!(Signed::signum(&r), renamed::I(-1));
    assert_eq!(Signed::abs_sub(&renamed::I(9), &r), renamed::I(14));
    assert!(r.is_negative() && !r.is_positive());
    assert_eq!(-r, renamed::I(5));
}

#[test]
fn unsigned_is_implemented() {
    assert_unsigned::<plain::U>();
    assert_unsigned::<renamed::U>();
    assert_unsigned::<any_shape::Named>();
    assert_unsigned::<any_shape::Bit>();
    // The hand-written arithmetic the bound needs, so the types are used.
    assert_eq!(
        any_shape::Named { value: 6 } % any_shape::Named { value: 4 },
        any_shape::Named { value: 2 }
    );
    assert_eq!(
        <any_shape::Bit as One>::one() + any_shape::Bit::On,
        any_shape::Bit::Off
    );
}

#[test]
fn zel_ops_forward_each_operator() {
    type Op<T> = fn(T, T) -> T;
    let int_ops: [(&str, Op<i32>, Op<plain::I>); 5] = [
        ("+", |a, b| a + b, |a, b| a + b),
        ("-", |a, b| a - b, |a, b| a - b),
        ("*", |a, b| a * b, |a, b| a * b),
        ("/", |a, b| a / b, |a, b| a / b),
        ("%", |a, b| a % b, |a, b| a % b),
    ];
    // Signs and operand order both matter for `-`, `/` and `%`.
    let pairs = [
        (17, 5),
        (5, 17),
        (-17, 5),
        (17, -5),
        (-17, -5),
        (0, 3),
        (i32::MAX, 1),
    ];
    for &(name, int_op, new_op) in &int_ops {
        for &(a, b) in &pairs {
            if name == "+" && a == i32::MAX {
                continue;
            }
            assert_eq!(
                new_op(plain::I(a), plain::I(b)),
                plain::I(int_op(a, b)),
                "{} {} {}",
                a,
                name,
                b
            );
        }
    }

    let float_ops: [(&str, Op<f64>, Op<plain::F>); 5] = [
        ("+", |a, b| a + b, |a, b| a + b),
        ("-", |a, b| a - b, |a, b| a - b),
        ("*", |a, b| a * b, |a, b| a * b),
        ("/", |a, b| a / b, |a, b| a / b),
        ("%", |a, b| a % b, |a, b| a % b),
    ];
    for &(name, float_op, new_op) in &float_ops {
        for &(a, b) in &[
            (7.5, 2.0),
            (-7.5, 2.0),
            (1.0, 0.0),
            (0.0, 0.0),
            (f64::INFINITY, 3.0),
        ] {
            assert_eq!(
                new_op(plain::F(a), plain::F(b)).0.to_bits(),
                float_op(a, b).to_bits(),
                "{} {} {}",
                a,
                name,
                b
            );
        }
    }

    assert_eq!(plain::U(u64::MAX) / plain::U(2), plain::U(u64::MAX / 2));
    assert_eq!(plain::U(10) - plain::U(3), plain::U(7));
    assert_eq!(renamed::I(-128) / renamed::I(2), renamed::I(-64));
    assert_eq!(renamed::U(7) % renamed::U(4) * renamed::U(3), renamed::U(9));
}

#[test]
#[should_panic]
fn zel_ops_divide_by_zero_like_the_field() {
    // The inner `/` panics on a zero divisor, and so must the newtype's.
    let zero = plain::U(0);
    let _ = plain::U(1) / zero;
}

#[test]
fn from_str_radix_wraps_the_parsed_value() {
    let cases: [(&str, u32, i32); 6] = [
        ("0", 10, 0),
        ("-7f", 16, -127),
        ("+101", 2, 5),
        ("zz", 36, 1295),
        ("-2147483648", 10, i32::MIN),
        ("777", 8, 511),
    ];
    for &(s, radix, want) in &cases {
        assert_eq!(
            <plain::I as Zel>::from_str_radix(s, radix),
            Ok(plain::I(want)),
            "{:?} in {}",
            s,
            radix
        );
    }
    assert_eq!(
        <plain::U as Zel>::from_str_radix("ffffffffffffffff", 16),
        Ok(plain::U(u64::MAX))
    );
    assert_eq!(
        <renamed::I as Zel>::from_str_radix("-80", 16),
        Ok(renamed::I(-128))
    );
    assert_eq!(
        <renamed::U as Zel>::from_str_radix("Ab", 16),
        Ok(renamed::U(0xab))
    );
    assert_eq!(
        <plain::F as Zel>::from_str_radix("-ff.8", 16),
        Ok(plain::F(-255.5))
    );
}

#[test]
fn from_str_radix_passes_the_error_through() {
    // Each of these fails in its own way: empty, bad digit, too big, too small.
    let cases: [(&str, u32); 6] = [
        ("", 10),
        ("-", 10),
        ("12a", 10),
        ("2", 2),
        ("2147483648", 10),
        ("-2147483649", 10),
    ];
    for &(s, radix) in &cases {
        // Annotated, so that the associated type must be the inner one.
        let got: ParseIntError = <plain::I as Zel>::from_str_radix(s, radix).unwrap_err();
        let want = <i32 as Zel>::from_str_radix(s, radix).unwrap_err();
        assert_eq!(got, want, "{:?} in {}", s, radix);
        assert_eq!(got.kind(), want.kind(), "{:?} in {}", s, radix);
    }
    let got: ParseIntError = <renamed::I as Zel>::from_str_radix("128", 10).unwrap_err();
    assert_eq!(got, <i8 as Zel>::from_str_radix("128", 10).unwrap_err());
    let got: ParseIntError = <plain::U as Zel>::from_str_radix("-1", 10).unwrap_err();
    assert_eq!(got, <u64 as Zel>::from_str_radix("-1", 10).unwrap_err());
    let got: zel_traits::ParseFloatError =
        <plain::F as Zel>::from_str_radix("1.2.3", 10).unwrap_err();
    assert_eq!(got, <f64 as Zel>::from_str_radix("1.2.3", 10).unwrap_err());
}
