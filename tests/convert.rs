//! FromPrimitive, ToPrimitive and ZelCast: unitary enumerations map their
//! discriminants; newtypes forward every conversion to the field's type.
//!
//! The types live in modules that import only the derives; the tests call
//! the traits by their full names.

use zel_traits::{FromPrimitive, ToPrimitive, ZelCast};

mod enums {
    use zel_derive::{FromPrimitive, ToPrimitive};

    pub const SOME_CONST: isize = 40;

    /// Declared out of order, negative, computed and implicit discriminants.
    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    pub enum Mixed {
        /// Documented, to show variant attributes are no obstacle.
        A = 3,
        B = -1,
        #[allow(dead_code)]
        C = 1 << 4,
        D = SOME_CONST + 1,
        E,
        F = 0,
    }

    /// Discriminants at both ends of `i64`, and next to zero.
    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[repr(i64)]
    pub enum Edge {
        Min = i64::MIN,
        MinusOne = -1,
        Zero = 0,
        Max = i64::MAX,
    }

    /// An unsigned representation, up to the largest discriminant supported:
    /// one above it does not compile (see the compile-fail fixture).
    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[repr(u64)]
    pub enum Wide {
        Low = 0,
        Top = i64::MAX as u64,
    }

    /// The same with `usize`, as wide as `u64` or narrower.
    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[repr(usize)]
    pub enum Index {
        First = 0,
        Last = u32::MAX as usize,
    }

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[repr(i8)]
    pub enum Small {
        Min = -128,
        Max = 127,
    }

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    pub enum Single {
        Only,
    }

    #[derive(Debug, FromPrimitive, ToPrimitive)]
    pub enum Never {}

    // Raw identifiers must come back out as raw identifiers.
    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[allow(non_camel_case_types)]
    pub enum Keywords {
        r#type = 2,
        r#match = 5,
        Plain,
    }

    include!("fixtures/many_variants.rs");
}

/// The same shapes with the trait library under another name.
mod renamed {
    use zel_derive::{FromPrimitive, ToPrimitive, ZelCast};
    use zel_traits as zt;

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[zel_traits = "zt"]
    pub enum Mixed {
        A = 3,
        B = -1,
        C = 1 << 4,
        D = super::enums::SOME_CONST + 1,
    }

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive, ZelCast)]
    #[zel_traits = "zt"]
    pub struct S(pub i16);

    #[derive(Debug, Clone, PartialEq, FromPrimitive, ToPrimitive, ZelCast)]
    #[zel_traits = "zt"]
    pub struct P(pub super::probe::Probe);
}

mod newtypes {
    use zel_derive::{FromPrimitive, ToPrimitive, ZelCast};

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive, ZelCast)]
    pub struct W(pub u8);

    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive, ZelCast)]
    pub struct Fl(pub f32);

    #[derive(Debug, Clone, PartialEq, FromPrimitive, ToPrimitive, ZelCast)]
    pub struct P(pub super::probe::Probe);
}

/// A field type whose conversions say which method ran: forwarding to the
/// wrong method, or with the wrong argument, shows up as a wrong answer.
mod probe {
    use zel_traits::{FromPrimitive, ToPrimitive, ZelCast};

    #[derive(Debug, Clone, PartialEq)]
    pub struct Probe(pub String);

    macro_rules! from_methods {
        ($($m:ident $t:ty),*) => {
            impl FromPrimitive for Probe {
                $(
                    // Zero is refused, so that `None` is seen passing through too.
                    fn $m(n: $t) -> Option<Self> {
                        if n == 0 as $t { None } else { Some(Probe(format!("{} {:?}", stringify!($m), n))) }
                    }
                )*
            }
        };
    }
    from_methods!(
        from_i64 i64, from_u64 u64, from_isize isize, from_i8 i8, from_i16 i16, from_i32 i32,
        from_i128 i128, from_usize usize, from_u8 u8, from_u16 u16, from_u32 u32, from_u128 u128,
        from_f32 f32, from_f64 f64
    );

    /// The answer `to_*` gives for a probe that does not hold "none".
    pub fn marker(method: &str) -> f64 {
        match method {
            "to_i64" => -64.0,
            "to_u64" => 64.0,
            "to_isize" => -1.0,
            "to_i8" => -8.0,
            "to_i16" => -16.0,
            "to_i32" => -32.0,
            "to_i128" => -128.0,
            "to_usize" => 1.0,
            "to_u8" => 8.0,
            "to_u16" => 16.0,
            "to_u32" => 32.0,
            "to_u128" => 128.0,
            "to_f32" => 32.5,
            "to_f64" => 64.25,
            _ => unreachable!(),
        }
    }

    macro_rules! to_methods {
        ($($m:ident $t:ty),*) => {
            impl ToPrimitive for Probe {
                $(
                    fn $m(&self) -> Option<$t> {
                        if self.0 == "none" { None } else { Some(marker(stringify!($m)) as $t) }
                    }
                )*
            }
        };
    }
    to_methods!(
        to_i64 i64, to_u64 u64, to_isize isize, to_i8 i8, to_i16 i16, to_i32 i32, to_i128 i128,
        to_usize usize, to_u8 u8, to_u16 u16, to_u32 u32, to_u128 u128, to_f32 f32, to_f64 f64
    );

    impl ZelCast for Probe {
        fn from<T: ToPrimitive>(n: T) -> Option<Self> {
            n.to_i128().map(|v| Probe(format!("cast {}", v)))
        }
    }
}

use enums::{Edge, Index, Keywords, Mixed, Never, Single, Small, Wide};

#[test]
fn enum_discriminants_round_trip() {
    let table: [(Mixed, i64); 6] = [
        (Mixed::A, 3),
        (Mixed::B, -1),
        (Mixed::C, 16),
        (Mixed::D, 41),
        (Mixed::E, 42),
        (Mixed::F, 0),
    ];
    for &(v, d) in &table {
        assert_eq!(v.to_i64(), Some(d), "{:?}", v);
        assert_eq!(v.to_u64(), u64::try_from(d).ok(), "{:?}", v);
        assert_eq!(Mixed::from_i64(d), Some(v), "{}", d);
        if let Ok(u) = u64::try_from(d) {
            assert_eq!(Mixed::from_u64(u), Some(v), "{}", d);
        }
    }
    for &n in &[i64::MIN, -2, 1, 2, 4, 15, 17, 40, 43, i64::MAX] {
        assert_eq!(Mixed::from_i64(n), None, "{}", n);
    }
    for &n in &[1u64, 2, 43, 1 << 63, u64::MAX - 1, u64::MAX] {
        assert_eq!(Mixed::from_u64(n), None, "{}", n);
    }

    let renamed = [
        (renamed::Mixed::A, 3),
        (renamed::Mixed::B, -1),
        (renamed::Mixed::C, 16),
        (renamed::Mixed::D, 41),
    ];
    for &(v, d) in &renamed {
        assert_eq!(v.to_i64(), Some(d), "{:?}", v);
        assert_eq!(renamed::Mixed::from_i64(d), Some(v), "{}", d);
    }
    assert_eq!(renamed::Mixed::from_i64(0), None);
    assert_eq!(renamed::Mixed::from_u64(u64::MAX), None);
    assert_eq!(renamed::Mixed::B.to_u64(), None);
}

/// A `u64` is never taken for, nor made from, a negative discriminant.
#[test]
fn u64_conversions_do_not_wrap() {
    // Each number through every `from_` method of its type: the variant
    // with that discriminant, or none.
    let numbers: [(i128, Option<Edge>); 6] = [
        (-1, Some(Edge::MinusOne)),
        (i64::MIN.into(), Some(Edge::Min)),
        (i64::MAX.into(), Some(Edge::Max)),
        (0, Some(Edge::Zero)),
        (1 << 63, None),
        (u64::MAX.into(), None),
    ];
    for &(n, want) in &numbers {
        if let Ok(n) = i64::try_from(n) {
            assert_eq!(Edge::from_i64(n), want, "from_i64({})", n);
        }
        if let Ok(n) = u64::try_from(n) {
            assert_eq!(Edge::from_u64(n), want, "from_u64({})", n);
        }
        assert_eq!(Edge::from_i128(n), want, "from_i128({})", n);
    }

    // Each variant through both `to_` methods, and back.
    let variants = [
        (Edge::Min, i64::MIN, None),
        (Edge::MinusOne, -1, None),
        (Edge::Zero, 0, Some(0)),
        (Edge::Max, i64::MAX, Some(i64::MAX as u64)),
    ];
    for &(v, signed, unsigned) in &variants {
        assert_eq!(v.to_i64(), Some(signed), "{:?}", v);
        assert_eq!(v.to_u64(), unsigned, "{:?}", v);
        assert_eq!(v.to_i64().and_then(Edge::from_i64), Some(v), "{:?}", v);
        if let Some(u) = unsigned {
            assert_eq!(Edge::from_u64(u), Some(v), "{:?}", v);
        }
    }

    // The same with unsigned representations.
    assert_eq!(Wide::Top.to_u64(), Some(i64::MAX as u64));
    assert_eq!(Wide::Top.to_i64(), Some(i64::MAX));
    assert_eq!(Wide::Top.to_u128(), Some(i64::MAX as u128));
    assert_eq!(Wide::from_u64(i64::MAX as u64), Some(Wide::Top));
    assert_eq!(Wide::from_i64(i64::MAX), Some(Wide::Top));
    assert_eq!(Wide::from_u64(1 << 63), None);
    assert_eq!(Wide::from_u64(u64::MAX), None);
    assert_eq!(Wide::from_i64(-1), None);
    assert_eq!(Wide::from_u64(0), Some(Wide::Low));
    assert_eq!(Index::Last.to_u32(), Some(u32::MAX));
    assert_eq!(Index::Last.to_u64(), Some(0xffff_ffff));
    assert_eq!(Index::from_u32(u32::MAX), Some(Index::Last));
    assert_eq!(Index::from_usize(usize::MAX), None);
    assert_eq!(Index::First.to_usize(), Some(0));

    assert_eq!(Small::Min.to_i64(), Some(-128));
    assert_eq!(Small::Min.to_u64(), None);
    assert_eq!(Small::from_u64(-128i64 as u64), None);
    assert_eq!(Small::from_u64(128), None);
    assert_eq!(Small::from_u64(127), Some(Small::Max));
}

#[test]
fn enum_conversions_through_the_provided_methods() {
    // Only `from_i64`/`from_u64`/`to_i64`/`to_u64` are derived for an
    // enumeration; the others must agree with them.
    assert_eq!(Mixed::from_i8(-1), Some(Mixed::B));
    assert_eq!(Mixed::from_u8(3), Some(Mixed::A));
    assert_eq!(Mixed::from_i128(41), Some(Mixed::D));
    assert_eq!(Mixed::from_u128(u64::MAX as u128), None);
    assert_eq!(Mixed::from_u128(3), Some(Mixed::A));
    assert_eq!(Mixed::from_f64(16.9), Some(Mixed::C));
    assert_eq!(Mixed::from_f32(f32::NAN), None);
    assert_eq!(Mixed::B.to_i8(), Some(-1));
    assert_eq!(Mixed::B.to_u8(), None);
    assert_eq!(Mixed::B.to_i128(), Some(-1));
    assert_eq!(Mixed::B.to_u128(), None);
    assert_eq!(Mixed::C.to_u32(), Some(16));
    assert_eq!(Mixed::D.to_f64(), Some(41.0));
    assert_eq!(Small::Min.to_u8(), None);
    assert_eq!(Small::Min.to_i8(), Some(-128));
}

#[test]
fn enums_of_few_variants() {
    assert_eq!(Single::from_i64(0), Some(Single::Only));
    assert_eq!(Single::from_i64(1), None);
    assert_eq!(Single::from_u64(u64::MAX), None);
    assert_eq!(Single::Only.to_i64(), Some(0));
    assert_eq!(Single::Only.to_u64(), Some(0));

    for &n in &[i64::MIN, -1, 0, 1, i64::MAX] {
        assert!(Never::from_i64(n).is_none(), "{}", n);
    }
    assert!(Never::from_u64(0).is_none());
    // Uninhabited: the conversion can only be shown to compile.
    let _: fn(&Never) -> Option<i64> = <Never as ToPrimitive>::to_i64;

    let keywords = [
        (Keywords::r#type, 2),
        (Keywords::r#match, 5),
        (Keywords::Plain, 6),
    ];
    for &(v, d) in &keywords {
        assert_eq!(v.to_i64(), Some(d), "{:?}", v);
        assert_eq!(Keywords::from_i64(d), Some(v), "{}", d);
    }
}

/// The text of `fixtures/many_variants.rs`: two enumerations longer than
/// any hand-written one, past the 4,096 variants where `FromPrimitive`
/// changes form. `Many` has literal discriminants scattered over
/// -2000..2100 in declaration order; `ManyKinds` has every kind of
/// discriminant, valued as `many_kinds` says.
fn many_variants_source() -> String {
    let mut out = String::from(
        "// Generated by `many_variants_source` in tests/convert.rs; the test\n\
         // `many_variants_fixture_is_current` rewrites it when ZEL_REGENERATE is set.\n\
         #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]\n\
         pub enum Many {\n",
    );
    // 3819 is prime to 4100: each value of -2000..2100 comes once.
    for i in 0..4100 {
        out += &format!("    V{} = {},\n", i, (i * 3819) % 4100 - 2000);
    }
    out += "}\n\n#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]\n\
            #[repr(i64)]\npub enum ManyKinds {\n";
    for (i, (written, _)) in many_kinds().iter().enumerate() {
        match written {
            Some(text) => out += &format!("    K{} = {},\n", i, text),
            None => out += &format!("    K{},\n", i),
        }
    }
    out + "}\n"
}

/// The discriminants of `ManyKinds` in declaration order, as written (None
/// when implicit) and as valued: the extremes of `i64` first and last, and
/// between them literals, negative ones, expressions, constants and casts,
/// all even, each sixth variant implicit and so odd.
fn many_kinds() -> Vec<(Option<String>, i64)> {
    const COUNT: i64 = 4200;
    let mut out: Vec<(Option<String>, i64)> = vec![(Some("i64::MIN".to_string()), i64::MIN)];
    for i in 1..COUNT - 1 {
        if i % 6 == 0 {
            let value = out[out.len() - 1].1 + 1;
            out.push((None, value));
            continue;
        }
        // 17 is prime to COUNT: the values are distinct, and scattered.
        let value = 2 * ((i * 17) % COUNT - COUNT / 2);
        let text = match i % 6 {
            1 => value.to_string(),
            2 => format!("{} + SOME_CONST as i64", value - 40),
            3 => format!("{}i32 as i64", value),
            4 => format!("2 * ({})", value / 2),
            _ => format!("-({})", -value),
        };
        out.push((Some(text), value));
    }
    out.push((Some("i64::MAX".to_string()), i64::MAX));
    out
}

#[test]
fn many_variants_fixture_is_current() {
    let path =
        std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/fixtures/many_variants.rs");
    let generated = many_variants_source();
    if std::env::var_os("ZEL_REGENERATE").is_some() {
        std::fs::write(&path, &generated).unwrap();
    }
    let committed = std::fs::read_to_string(&path).unwrap();
    assert!(
        committed == generated,
        "{} differs from what its generator writes: run this test with ZEL_REGENERATE=1",
        path.display()
    );
}

#[test]
fn enums_of_many_variants() {
    use enums::{Many, ManyKinds};
    for n in -2000..2100 {
        let v = Many::from_i64(n).unwrap_or_else(|| panic!("no variant for {}", n));
        assert_eq!(v.to_i64(), Some(n));
    }
    assert_eq!(Many::V0.to_i64(), Some(-2000));
    assert_eq!(Many::from_i64(-2000), Some(Many::V0));
    assert_eq!(Many::from_i64(1819), Some(Many::V1));
    assert_eq!(Many::from_i64(-2001), None);
    assert_eq!(Many::from_i64(2100), None);
    // The long form of `from_i64` behind the same `u64` methods.
    assert_eq!(Many::from_u64(2099).and_then(|v| v.to_u64()), Some(2099));
    assert_eq!(Many::from_u64(u64::MAX), None);
    assert_eq!(Many::V0.to_u64(), None);

    let kinds = many_kinds();
    for (i, &(_, value)) in kinds.iter().enumerate() {
        let v = ManyKinds::from_i64(value)
            .unwrap_or_else(|| panic!("K{}: no variant for {}", i, value));
        assert_eq!(v.to_i64(), Some(value), "K{}", i);
        let unsigned = if value >= 0 { Some(v) } else { None };
        assert_eq!(ManyKinds::from_u64(value as u64), unsigned, "K{}", i);
    }
    assert_eq!(ManyKinds::K0, ManyKinds::from_i64(i64::MIN).unwrap());
    assert_eq!(ManyKinds::K4199.to_u64(), Some(i64::MAX as u64));
    let taken: std::collections::BTreeSet<i64> = kinds.iter().map(|&(_, v)| v).collect();
    assert_eq!(taken.len(), kinds.len(), "the generator repeats a value");
    for n in [-5000, -4201, 4199, 5000, i64::MIN + 1, i64::MAX - 1] {
        assert!(!taken.contains(&n), "{} is a discriminant", n);
        assert_eq!(ManyKinds::from_i64(n), None, "{}", n);
    }
}

/// Every `from_*` of `$new` against the field type's, over the samples.
macro_rules! compare_from {
    ($new:path, $inner:ty, $wrap:expr; $($m:ident: $($v:expr),+;)*) => {$($(
        assert_eq!(
            <$new as FromPrimitive>::$m($v),
            <$inner as FromPrimitive>::$m($v).map($wrap),
            "{}({:?})", stringify!($m), $v
        );
    )+)*};
}

/// Every `to_*` of the newtype value `$x` against its field's.
macro_rules! compare_to {
    ($x:expr, $field:expr; $($m:ident)*) => {$(
        assert_eq!(ToPrimitive::$m(&$x), ToPrimitive::$m(&$field), "{} of {:?}", stringify!($m), $x);
    )*};
}

#[test]
fn newtypes_forward_from() {
    use newtypes::{Fl, W};
    // Spelled out where the answer is the point of the forwarding.
    assert_eq!(W::from_i64(300), None);
    assert_eq!(W::from_i64(-1), None);
    assert_eq!(W::from_i64(255), Some(W(255)));
    assert_eq!(W::from_u64(256), None);
    assert_eq!(W::from_f64(255.9), Some(W(255)));
    assert_eq!(renamed::S::from_i64(-32768), Some(renamed::S(-32768)));
    assert_eq!(renamed::S::from_u16(32768), None);

    compare_from! { W, u8, W;
        from_i64: 0i64, 255, 256, -1, i64::MIN;
        from_u64: 0u64, 255, 256, u64::MAX;
        from_isize: 7isize, -7, 300;
        from_i8: 0i8, 127, -1;
        from_i16: 255i16, 256, -256;
        from_i32: 200i32, 1 << 20, -200;
        from_i128: 1i128, i128::MAX, i128::MIN;
        from_usize: 1usize, 256;
        from_u8: 0u8, 255;
        from_u16: 255u16, 256;
        from_u32: 9u32, u32::MAX;
        from_u128: 3u128, u128::MAX;
        from_f32: 0.5f32, -0.5, 255.5, 256.0, f32::NAN, f32::INFINITY;
        from_f64: 1.9f64, -1.0, 255.99, 1e300, f64::NAN;
    }
    compare_from! { Fl, f32, Fl;
        from_i64: 0i64, i64::MIN, 1i64 << 40;
        from_u64: u64::MAX;
        from_i128: i128::MAX;
        from_u128: u128::MAX;
        from_f64: 0.1f64, 1e300, -1e300, f64::INFINITY;
        from_f32: 1.5f32, f32::MIN_POSITIVE;
    }
    compare_from! { renamed::S, i16, renamed::S;
        from_i64: 0i64, -32768, -32769, 32767, 32768;
        from_u64: 32767u64, 32768;
        from_i8: -128i8;
        from_u8: 255u8;
        from_f32: -32768.9f32, 32767.9, 32768.0;
        from_f64: -32769.0f64, 1.5;
    }
}

#[test]
fn newtypes_forward_to() {
    use newtypes::{Fl, W};
    assert_eq!(W(255).to_i8(), None);
    assert_eq!(W(255).to_u8(), Some(255));
    assert_eq!(W(200).to_f32(), Some(200.0));
    assert_eq!(renamed::S(-1).to_u64(), None);
    assert_eq!(renamed::S(-1).to_i128(), Some(-1));

    for &v in &[0u8, 1, 127, 128, 255] {
        compare_to!(W(v), v; to_i64 to_u64 to_isize to_i8 to_i16 to_i32 to_i128
            to_usize to_u8 to_u16 to_u32 to_u128 to_f32 to_f64);
    }
    for &v in &[i16::MIN, -129, -1, 0, 255, 256, i16::MAX] {
        compare_to!(renamed::S(v), v; to_i64 to_u64 to_isize to_i8 to_i16 to_i32 to_i128
            to_usize to_u8 to_u16 to_u32 to_u128 to_f32 to_f64);
    }
    for &v in &[-0.5f32, 0.0, 255.5, 1e20, f32::MAX, f32::NEG_INFINITY] {
        compare_to!(Fl(v), v; to_i64 to_u64 to_isize to_i8 to_i16 to_i32 to_i128
            to_usize to_u8 to_u16 to_u32 to_u128 to_f32 to_f64);
    }
    assert!(Fl(f32::NAN).to_f32().unwrap().is_nan());
    assert_eq!(Fl(f32::NAN).to_i32(), None);
}

macro_rules! probe_from {
    ($new:ident; $($m:ident $v:expr),*) => {$(
        assert_eq!(
            <$new::P as FromPrimitive>::$m($v),
            Some($new::P(probe::Probe(format!("{} {:?}", stringify!($m), $v)))),
            "{}", stringify!($m)
        );
        assert_eq!(<$new::P as FromPrimitive>::$m(0 as _), None, "{}", stringify!($m));
    )*};
}

macro_rules! probe_to {
    ($new:ident; $($m:ident)*) => {$(
        let got = ToPrimitive::$m(&$new::P(probe::Probe(String::new())));
        assert_eq!(got.map(|v| v as f64), Some(probe::marker(stringify!($m))), "{}", stringify!($m));
        assert_eq!(ToPrimitive::$m(&$new::P(probe::Probe("none".into()))), None, "{}", stringify!($m));
    )*};
}

#[test]
fn each_conversion_reaches_its_own_method() {
    // Arguments unlike any other type's, so a mixed-up forward shows.
    probe_from!(newtypes; from_i64 -640i64, from_u64 6400u64, from_isize -10isize, from_i8 -8i8,
        from_i16 -1600i16, from_i32 -320000i32, from_i128 -1i128 << 100, from_usize 100usize,
        from_u8 80u8, from_u16 1600u16, from_u32 3200000u32, from_u128 1u128 << 100,
        from_f32 3.25f32, from_f64 6.125f64);
    probe_from!(renamed; from_i64 -640i64, from_u64 6400u64, from_isize -10isize, from_i8 -8i8,
        from_i16 -1600i16, from_i32 -320000i32, from_i128 -1i128 << 100, from_usize 100usize,
        from_u8 80u8, from_u16 1600u16, from_u32 3200000u32, from_u128 1u128 << 100,
        from_f32 3.25f32, from_f64 6.125f64);

    probe_to!(newtypes; to_i64 to_u64 to_isize to_i8 to_i16 to_i32 to_i128
        to_usize to_u8 to_u16 to_u32 to_u128 to_f32 to_f64);
    probe_to!(renamed; to_i64 to_u64 to_isize to_i8 to_i16 to_i32 to_i128
        to_usize to_u8 to_u16 to_u32 to_u128 to_f32 to_f64);
}

#[test]
fn zel_cast_into_a_newtype() {
    use newtypes::{Fl, W};
    assert_eq!(<W as ZelCast>::from(200i64), Some(W(200)));
    assert_eq!(<W as ZelCast>::from(300u32), None);
    assert_eq!(<W as ZelCast>::from(-1i8), None);
    assert_eq!(<W as ZelCast>::from(2.9f64), Some(W(2)));
    assert_eq!(<W as ZelCast>::from(Mixed::C), Some(W(16)));
    assert_eq!(<W as ZelCast>::from(Mixed::B), None);
    assert_eq!(<Fl as ZelCast>::from(u128::MAX), Some(Fl(u128::MAX as f32)));
    assert_eq!(<Fl as ZelCast>::from(W(7)), Some(Fl(7.0)));
    assert_eq!(<renamed::S as ZelCast>::from(-40000i32), None);
    assert_eq!(
        <renamed::S as ZelCast>::from(Small::Min),
        Some(renamed::S(-128))
    );
    // The source value reaches the field's own `from` untouched.
    assert_eq!(
        <newtypes::P as ZelCast>::from(-5i64),
        Some(newtypes::P(probe::Probe("cast -5".into())))
    );
    assert_eq!(
        <renamed::P as ZelCast>::from(u64::MAX),
        Some(renamed::P(probe::Probe(format!("cast {}", u64::MAX))))
    );
}
