//! Float on newtypes over `f64` and `f32`: each of the trait's methods must
//! give exactly what the field type's own `Float` method gives, bit for bit
//! (NaN and the sign of zero included).
//!
//! The types live in modules that import only the derives; the tests call
//! the traits by their full names.

use core::num::FpCategory;

use zel_traits::{Float, ToPrimitive, Zel, ZelCast};

mod plain {
    use zel_derive::{Float, One, ToPrimitive, Zel, ZelCast, ZelOps, Zero};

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
        ToPrimitive,
        ZelCast,
        Float,
    )]
    pub struct F(pub f64);

    // `Float` needs negation, which no derive provides.
    impl core::ops::Neg for F {
        type Output = F;
        fn neg(self) -> F {
            F(-self.0)
        }
    }
}

/// The trait library reached only under another name.
mod renamed {
    use zel_derive::{Float, One, ToPrimitive, Zel, ZelCast, ZelOps, Zero};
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
        ToPrimitive,
        ZelCast,
        Float,
    )]
    #[zel_traits = "zt"]
    pub struct G(pub f32);

    impl core::ops::Neg for G {
        type Output = G;
        fn neg(self) -> G {
            G(-self.0)
        }
    }
}

use plain::F;
use renamed::G;

/// Both float widths run through the same checks.
macro_rules! float_suite {
    ($suite:ident, $new:ident, $t:ident, $samples:expr) => {
        mod $suite {
            use super::*;

            fn samples() -> Vec<$t> {
                $samples.to_vec()
            }

            #[test]
            fn constants() {
                let table: [(&str, fn() -> $new, fn() -> $t); 8] = [
                    ("nan", <$new as Float>::nan, <$t as Float>::nan),
                    (
                        "infinity",
                        <$new as Float>::infinity,
                        <$t as Float>::infinity,
                    ),
                    (
                        "neg_infinity",
                        <$new as Float>::neg_infinity,
                        <$t as Float>::neg_infinity,
                    ),
                    (
                        "neg_zero",
                        <$new as Float>::neg_zero,
                        <$t as Float>::neg_zero,
                    ),
                    (
                        "min_value",
                        <$new as Float>::min_value,
                        <$t as Float>::min_value,
                    ),
                    (
                        "min_positive_value",
                        <$new as Float>::min_positive_value,
                        <$t as Float>::min_positive_value,
                    ),
                    (
                        "max_value",
                        <$new as Float>::max_value,
                        <$t as Float>::max_value,
                    ),
                    ("epsilon", <$new as Float>::epsilon, <$t as Float>::epsilon),
                ];
                for &(name, new, inner) in &table {
                    assert_eq!(new().0.to_bits(), inner().to_bits(), "{}", name);
                }
                assert!(<$new as Float>::nan().0.is_nan());
                assert!(<$new as Float>::neg_zero().0.is_sign_negative());
            }

            #[test]
            fn tests() {
                let table: [(&str, fn($new) -> bool, fn($t) -> bool); 6] = [
                    ("is_nan", <$new as Float>::is_nan, <$t as Float>::is_nan),
                    (
                        "is_infinite",
                        <$new as Float>::is_infinite,
                        <$t as Float>::is_infinite,
                    ),
                    (
                        "is_finite",
                        <$new as Float>::is_finite,
                        <$t as Float>::is_finite,
                    ),
                    (
                        "is_normal",
                        <$new as Float>::is_normal,
                        <$t as Float>::is_normal,
                    ),
                    (
                        "is_sign_positive",
                        <$new as Float>::is_sign_positive,
                        <$t as Float>::is_sign_positive,
                    ),
                    (
                        "is_sign_negative",
                        <$new as Float>::is_sign_negative,
                        <$t as Float>::is_sign_negative,
                    ),
                ];
                for x in samples() {
                    for &(name, new, inner) in &table {
                        assert_eq!(new($new(x)), inner(x), "{}({:?})", name, x);
                    }
                    let class: FpCategory = <$new as Float>::classify($new(x));
                    assert_eq!(class, <$t as Float>::classify(x), "classify({:?})", x);
                }
            }

            #[test]
            fn maps() {
                let table: [(&str, fn($new) -> $new, fn($t) -> $t); 31] = [
                    ("floor", <$new as Float>::floor, <$t as Float>::floor),
                    ("ceil", <$new as Float>::ceil, <$t as Float>::ceil),
                    ("round", <$new as Float>::round, <$t as Float>::round),
                    ("trunc", <$new as Float>::trunc, <$t as Float>::trunc),
                    ("fract", <$new as Float>::fract, <$t as Float>::fract),
                    ("abs", <$new as Float>::abs, <$t as Float>::abs),
                    ("signum", <$new as Float>::signum, <$t as Float>::signum),
                    ("recip", <$new as Float>::recip, <$t as Float>::recip),
                    ("sqrt", <$new as Float>::sqrt, <$t as Float>::sqrt),
                    ("exp", <$new as Float>::exp, <$t as Float>::exp),
                    ("exp2", <$new as Float>::exp2, <$t as Float>::exp2),
                    ("ln", <$new as Float>::ln, <$t as Float>::ln),
                    ("log2", <$new as Float>::log2, <$t as Float>::log2),
                    ("log10", <$new as Float>::log10, <$t as Float>::log10),
                    ("cbrt", <$new as Float>::cbrt, <$t as Float>::cbrt),
                    ("sin", <$new as Float>::sin, <$t as Float>::sin),
                    ("cos", <$new as Float>::cos, <$t as Float>::cos),
                    ("tan", <$new as Float>::tan, <$t as Float>::tan),
                    ("asin", <$new as Float>::asin, <$t as Float>::asin),
                    ("acos", <$new as Float>::acos, <$t as Float>::acos),
                    ("atan", <$new as Float>::atan, <$t as Float>::atan),
                    ("exp_m1", <$new as Float>::exp_m1, <$t as Float>::exp_m1),
                    ("ln_1p", <$new as Float>::ln_1p, <$t as Float>::ln_1p),
                    ("sinh", <$new as Float>::sinh, <$t as Float>::sinh),
                    ("cosh", <$new as Float>::cosh, <$t as Float>::cosh),
                    ("tanh", <$new as Float>::tanh, <$t as Float>::tanh),
                    ("asinh", <$new as Float>::asinh, <$t as Float>::asinh),
                    ("acosh", <$new as Float>::acosh, <$t as Float>::acosh),
                    ("atanh", <$new as Float>::atanh, <$t as Float>::atanh),
                    (
                        "to_degrees",
                        <$new as Float>::to_degrees,
                        <$t as Float>::to_degrees,
                    ),
                    (
                        "to_radians",
                        <$new as Float>::to_radians,
                        <$t as Float>::to_radians,
                    ),
                ];
                for x in samples() {
                    for &(name, new, inner) in &table {
                        assert_eq!(
                            new($new(x)).0.to_bits(),
                            inner(x).to_bits(),
                            "{}({:?})",
                            name,
                            x
                        );
                    }
                }
            }

            #[test]
            fn binary_maps() {
                let table: [(&str, fn($new, $new) -> $new, fn($t, $t) -> $t); 7] = [
                    ("powf", <$new as Float>::powf, <$t as Float>::powf),
                    ("log", <$new as Float>::log, <$t as Float>::log),
                    ("max", <$new as Float>::max, <$t as Float>::max),
                    ("min", <$new as Float>::min, <$t as Float>::min),
                    ("abs_sub", <$new as Float>::abs_sub, <$t as Float>::abs_sub),
                    ("hypot", <$new as Float>::hypot, <$t as Float>::hypot),
                    ("atan2", <$new as Float>::atan2, <$t as Float>::atan2),
                ];
                for x in samples() {
                    for y in samples() {
                        for &(name, new, inner) in &table {
                            assert_eq!(
                                new($new(x), $new(y)).0.to_bits(),
                                inner(x, y).to_bits(),
                                "{}({:?}, {:?})",
                                name,
                                x,
                                y
                            );
                        }
                    }
                }
                // Operand order is visible in these.
                assert_eq!(<$new as Float>::powf($new(2.0), $new(3.0)), $new(8.0));
                assert_eq!(<$new as Float>::log($new(8.0), $new(2.0)), $new(3.0));
                assert_eq!(<$new as Float>::abs_sub($new(5.0), $new(3.0)), $new(2.0));
                assert_eq!(<$new as Float>::abs_sub($new(3.0), $new(5.0)), $new(0.0));
            }

            #[test]
            fn other_shapes() {
                for x in samples() {
                    for &n in &[i32::MIN, -3, -1, 0, 1, 2, 7, i32::MAX] {
                        assert_eq!(
                            <$new as Float>::powi($new(x), n).0.to_bits(),
                            <$t as Float>::powi(x, n).to_bits(),
                            "powi({:?}, {})",
                            x,
                            n
                        );
                    }
                    let (s, c) = <$new as Float>::sin_cos($new(x));
                    let (s0, c0) = <$t as Float>::sin_cos(x);
                    assert_eq!(
                        (s.0.to_bits(), c.0.to_bits()),
                        (s0.to_bits(), c0.to_bits()),
                        "sin_cos({:?})",
                        x
                    );
                    assert_eq!(
                        <$new as Float>::integer_decode($new(x)),
                        <$t as Float>::integer_decode(x),
                        "integer_decode({:?})",
                        x
                    );
                    for &(a, b) in &[(2.0, 3.0), (-0.5, 0.25), (0.0, -0.0)] {
                        assert_eq!(
                            <$new as Float>::mul_add($new(x), $new(a), $new(b))
                                .0
                                .to_bits(),
                            <$t as Float>::mul_add(x, a, b).to_bits(),
                            "mul_add({:?}, {:?}, {:?})",
                            x,
                            a,
                            b
                        );
                    }
                }
                // Which argument is the factor and which the addend matters.
                assert_eq!(
                    <$new as Float>::mul_add($new(2.0), $new(3.0), $new(4.0)),
                    $new(10.0)
                );
                assert_eq!(<$new as Float>::powi($new(2.0), -2), $new(0.25));
            }

            #[test]
            fn the_rest_of_a_number() {
                fn generic_hypot<T: Float>(a: T, b: T) -> T {
                    a.hypot(b)
                }
                assert_eq!(generic_hypot($new(3.0), $new(4.0)), $new(5.0));
                assert_eq!(<$new as Zel>::from_str_radix("-ff.8", 16), Ok($new(-255.5)));
                assert_eq!(
                    <$new as Zel>::from_str_radix("x", 10).unwrap_err(),
                    <$t as Zel>::from_str_radix("x", 10).unwrap_err()
                );
                assert_eq!(<$new as ZelCast>::from(3u8), Some($new(3.0)));
                assert_eq!(<$new as ZelCast>::from(-7i64), Some($new(-7.0)));
                assert_eq!($new(2.5).to_i32(), Some(2));
                assert_eq!($new(-1.0).to_u8(), None);
                assert!($new(1.0) < $new(2.0) && -$new(1.0) == $new(-1.0));
            }
        }
    };
}

float_suite!(
    wide,
    F,
    f64,
    [
        0.0,
        -0.0,
        0.5,
        -0.5,
        1.0,
        -1.5,
        2.0,
        3.75,
        -3.75,
        100.25,
        1e-310,
        f64::MIN_POSITIVE,
        f64::MAX,
        f64::MIN,
        f64::INFINITY,
        f64::NEG_INFINITY,
        f64::NAN,
    ]
);

float_suite!(
    narrow,
    G,
    f32,
    [
        0.0,
        -0.0,
        0.5,
        -0.5,
        1.0,
        -1.5,
        2.0,
        3.75,
        -3.75,
        100.25,
        1e-40,
        f32::MIN_POSITIVE,
        f32::MAX,
        f32::MIN,
        f32::INFINITY,
        f32::NEG_INFINITY,
        f32::NAN,
    ]
);
