//! Generic definitions: the impls take the definition's parameters, name
//! the type with them and bound the field's type.

use core::marker::PhantomData;

use zel_traits::{Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zel, ZelCast, Zero};

mod meters {
    use zel_derive::{Float, FromPrimitive, One, Signed, ToPrimitive, Zel, ZelCast, ZelOps, Zero};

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
        Signed,
        FromPrimitive,
        ToPrimitive,
        ZelCast,
        Float,
    )]
    pub struct Meters<T>(pub T);

    impl<T: core::ops::Neg<Output = T>> core::ops::Neg for Meters<T> {
        type Output = Meters<T>;
        fn neg(self) -> Meters<T> {
            Meters(-self.0)
        }
    }

    /// Over another generic newtype: the bounds are on `Meters<T>`.
    #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, ToPrimitive)]
    pub struct Outer<T>(pub Meters<T>);
}
use meters::{Meters, Outer};

/// Every trait through `Meters<T>`, for any float `T`.
fn check_meters<T: Float + Signed + FromPrimitive + core::fmt::Debug>() {
    let m = |v: f64| Meters(T::from(v).unwrap());
    assert_eq!(m(1.5) + m(2.0), m(3.5));
    assert_eq!(m(1.5) - m(2.0), m(-0.5));
    assert_eq!(m(1.5) * m(2.0), m(3.0));
    assert_eq!(m(3.0) / m(2.0), m(1.5));
    assert_eq!(m(7.0) % m(4.0), m(3.0));
    assert_eq!(<Meters<T> as Zero>::zero(), m(0.0));
    assert!(m(0.0).is_zero() && !m(2.0).is_zero());
    assert_eq!(<Meters<T> as One>::one(), m(1.0));
    assert_eq!(Meters::<T>::from_str_radix("2.5", 10).ok(), Some(m(2.5)));
    assert_eq!(Signed::abs(&m(-2.0)), m(2.0));
    assert_eq!(Signed::abs_sub(&m(2.0), &m(5.0)), m(0.0));
    assert!(Signed::is_negative(&m(-2.0)));
    assert_eq!(Meters::<T>::from_u8(7), Some(m(7.0)));
    assert_eq!(m(2.9).to_i32(), Some(2));
    assert_eq!(m(-1.0).to_u32(), None);
    assert_eq!(<Meters<T> as ZelCast>::from(42u16), Some(m(42.0)));
    assert_eq!(m(3.0).hypot(m(4.0)), m(5.0));
    assert_eq!(m(2.0).powi(3), m(8.0));
    assert_eq!(m(8.0).log(m(2.0)), m(3.0));
    assert_eq!(m(2.0).mul_add(m(3.0), m(1.0)), m(7.0));
    assert_eq!(m(0.0).sin_cos(), (m(0.0), m(1.0)));
    assert!(Meters::<T>::nan().is_nan());
    assert_eq!(Outer(m(1.0)) + Outer(m(2.0)), Outer(m(3.0)));
    assert!(<Outer<T> as Zero>::zero().is_zero());
    assert_eq!(Outer(m(3.0)).to_u8(), Some(3));
}

#[test]
fn a_generic_newtype_over_f32_and_f64_takes_every_trait() {
    check_meters::<f32>();
    check_meters::<f64>();
}

/// A number of the user's own, derived, and a generic newtype over it.
mod own {
    use zel_derive::{
        FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zel, ZelCast, ZelOps, Zero,
    };

    #[derive(
        Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, FromPrimitive, ToPrimitive, ZelCast,
    )]
    pub struct Cents(pub u32);

    #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, Unsigned)]
    pub struct Cents64(pub u64);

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
    pub struct Ledger<N>(pub N);

    #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, Signed)]
    pub struct Delta<N>(pub N);

    impl<N: core::ops::Neg<Output = N>> core::ops::Neg for Delta<N> {
        type Output = Self;
        fn neg(self) -> Self {
            Delta(-self.0)
        }
    }
}
use own::{Cents, Cents64, Delta, Ledger};

fn total<T: Unsigned + Copy>(items: &[T]) -> T {
    items.iter().fold(T::zero(), |sum, &x| sum + x)
}

#[test]
fn a_generic_newtype_over_a_number_of_the_users_own() {
    let l = |c| Ledger(Cents(c));
    assert_eq!(l(2) + l(3), l(5));
    assert_eq!(l(7) % l(4), l(3));
    assert!(<Ledger<Cents> as Zero>::zero().is_zero());
    assert!(<Ledger<Cents> as One>::one().is_one());
    assert_eq!(Ledger::<Cents>::from_str_radix("ff", 16), Ok(l(255)));
    assert_eq!(Ledger::<Cents>::from_i64(-1), None);
    assert_eq!(l(300).to_u8(), None);
    assert_eq!(<Ledger<Cents> as ZelCast>::from(9.5f64), Some(l(9)));
    assert_eq!(
        total(&[Ledger(Cents64(2)), Ledger(Cents64(3))]),
        Ledger(Cents64(5))
    );
    assert_eq!(Delta(-3i64).abs(), Delta(3));
    assert_eq!(Delta(-3i64).signum(), Delta(-1));
}

/// A number that borrows: a lifetime in the field's type.
#[derive(Debug, Clone, Copy, PartialEq)]
pub struct Borrowed<'a>(i64, PhantomData<&'a ()>);

impl Zero for Borrowed<'_> {
    fn zero() -> Self {
        Borrowed(0, PhantomData)
    }
    fn is_zero(&self) -> bool {
        self.0 == 0
    }
}

impl ToPrimitive for Borrowed<'_> {
    fn to_i64(&self) -> Option<i64> {
        Some(self.0)
    }
    fn to_u64(&self) -> Option<u64> {
        self.0.to_u64()
    }
}

mod params {
    use super::Borrowed;
    use zel_derive::{FromPrimitive, One, ToPrimitive, Zel, ZelCast, ZelOps, Zero};

    /// A lifetime and a const parameter; the constant is no field's.
    #[derive(Debug, Clone, Copy, PartialEq, Zero, ToPrimitive)]
    pub struct Tally<'a, const SCALE: u32>(pub Borrowed<'a>);

    #[derive(
        Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, Zel, FromPrimitive, ToPrimitive, ZelCast,
    )]
    pub struct Fixed<const SCALE: u32>(pub i64);

    impl<const SCALE: u32> Fixed<SCALE> {
        pub fn scale(self) -> i64 {
            self.0 * SCALE as i64
        }
    }

    /// Defaults, bounds in the list and a where clause.
    #[derive(Debug, Clone, Copy, PartialEq, ZelOps, Zero, One, FromPrimitive, ToPrimitive)]
    pub struct Defaulted<T: Copy = f64, const K: usize = 3>(pub T)
    where
        T: PartialOrd;

    /// An enumeration takes its parameters too; only const ones, since
    /// rustc refuses unused type and lifetime parameters.
    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    pub enum Gear<const N: usize>
    where
        [u8; N]: Sized,
    {
        Low = 1,
        High = 5,
    }

    /// A representation wider than `i64` gets its discriminants checked,
    /// which names the enumeration at a value of each parameter.
    #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
    #[repr(u64)]
    pub enum WideGear<const N: usize, const C: char, const B: bool = true> {
        Low = 1,
        Far = 1 << 40,
    }
}
use params::{Defaulted, Fixed, Gear, Tally, WideGear};

#[test]
fn lifetime_const_and_default_parameters_and_where_clauses() {
    let t: Tally<'_, 100> = Zero::zero();
    assert!(t.is_zero());
    assert_eq!(Tally::<'_, 1>(Borrowed(5, PhantomData)).to_u8(), Some(5));

    let f = Fixed::<100>::from_u8(3).unwrap();
    assert_eq!(f.scale(), 300);
    assert_eq!(f + Fixed(2), Fixed(5));
    assert_eq!(Fixed::<7>::from_str_radix("-11", 2), Ok(Fixed(-3)));
    assert_eq!(<Fixed<7> as ZelCast>::from(2.5f32), Some(Fixed(2)));

    // The defaults name the type as it is written most.
    let d: Defaulted = Defaulted::from_i8(-2).unwrap();
    assert_eq!(d * Defaulted(1.5), Defaulted(-3.0));
    assert!(<Defaulted<i32, 1> as Zero>::zero().is_zero());
    assert_eq!(Defaulted::<u8>(200).to_i8(), None);

    assert_eq!(Gear::<4>::from_u64(5), Some(Gear::High));
    assert_eq!(Gear::<4>::from_i64(2), None);
    assert_eq!(Gear::<2>::Low.to_u8(), Some(1));
    assert_eq!(WideGear::<3, 'x'>::from_i64(1 << 40), Some(WideGear::Far));
    assert_eq!(WideGear::<3, 'x', false>::Low.to_u64(), Some(1));
}

/// A user's type named `T`, which `ZelCast::from`'s own parameter would
/// otherwise stand for, and a parameter named `T` beside one named `T0`.
mod user_t {
    use zel_derive::{ToPrimitive, ZelCast};

    #[derive(Debug, Clone, Copy, PartialEq, ToPrimitive, ZelCast)]
    pub struct T(pub u8);

    #[derive(Debug, PartialEq, ToPrimitive, ZelCast)]
    pub struct W(pub T);

    #[derive(Debug, PartialEq, ToPrimitive, ZelCast)]
    pub struct G<T, const T0: usize>(pub T);
}

#[test]
fn zel_cast_picks_a_type_parameter_the_definition_does_not_name() {
    use user_t::{T, W};
    assert_eq!(<W as ZelCast>::from(200u32), Some(W(T(200))));
    assert_eq!(<W as ZelCast>::from(-1i8), None);
    assert_eq!(
        <user_t::G<f32, 0> as ZelCast>::from(1u8),
        Some(user_t::G(1.0))
    );
}
