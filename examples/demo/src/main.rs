//! Lengths in metres and compass headings, both of them numbers by derive.
//!
//! `Meters` wraps an `f64` and takes its arithmetic and maths from it;
//! `Heading` is a unitary enumeration read from, and turned back into, whole
//! degrees. Run it with `cargo run -p zel_demo`.

use std::fmt;
use std::ops::Neg;

use zel_derive::{Float, FromPrimitive, One, Signed, ToPrimitive, Zel, ZelCast, ZelOps, Zero};
use zel_traits::{Float, FromPrimitive, One, Signed, ToPrimitive, Zel, ZelCast, Zero};

/// A length, or a signed distance along a line.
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
struct Meters(f64);

// The sign-aware traits want negation, which no derive provides.
impl Neg for Meters {
    type Output = Meters;
    fn neg(self) -> Meters {
        Meters(-self.0)
    }
}

impl fmt::Display for Meters {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{:.3} m", self.0)
    }
}

/// The four points of the compass, numbered by their bearing in degrees.
#[derive(Debug, Clone, Copy, PartialEq, Eq, FromPrimitive, ToPrimitive)]
enum Heading {
    North = 0,
    East = 90,
    South = 180,
    West = 270,
}

impl Heading {
    /// The heading one quarter turn clockwise: arithmetic on the number,
    /// then back through `FromPrimitive`.
    fn turn_right(self) -> Heading {
        let degrees = self.to_u16().expect("every bearing fits in a u16");
        Heading::from_u16((degrees + 90) % 360).expect("a multiple of 90 below 360 is a heading")
    }

    /// A step of `length` in this direction, as (east, north).
    fn step(self, length: Meters) -> (Meters, Meters) {
        let degrees = Meters::from_u16(self.to_u16().unwrap_or(0)).unwrap_or_else(Meters::zero);
        let (sin, cos) = degrees.to_radians().sin_cos();
        // Rounded to the millimetre, so that cos(90°) prints as zero.
        let mm = Meters(1000.0);
        (
            (length * sin * mm).round() / mm,
            (length * cos * mm).round() / mm,
        )
    }
}

fn main() {
    println!("-- arithmetic (ZelOps, Zero, One)");
    let a = Meters(3.0);
    let b = Meters(4.0);
    println!("{} + {} = {}", a, b, a + b);
    println!("{} - {} = {}", a, b, a - b);
    println!("{} * {} = {}", a, b, a * b);
    println!("{} / {} = {}", a, b, a / b);
    println!("{} % {} = {}", b, a, b % a);
    println!(
        "zero: {}, one: {}, is 0 m zero? {}",
        Meters::zero(),
        Meters::one(),
        Meters(0.0).is_zero()
    );

    println!("-- float maths (Float, Signed)");
    println!("hypotenuse of {} and {}: {}", a, b, a.hypot(b));
    println!("sqrt({}) = {}", Meters(2.0), Meters(2.0).sqrt());
    println!(
        "|{}| = {}, signum = {}",
        a - b,
        Signed::abs(&(a - b)),
        Signed::signum(&(a - b))
    );
    println!(
        "{} floored: {}, rounded: {}",
        Meters(2.5),
        Meters(2.5).floor(),
        Meters(2.5).round()
    );
    println!("is {} negative? {}", -a, (-a).is_negative());
    println!(
        "0 m / 0 m is NaN? {}",
        (Meters::zero() / Meters::zero()).is_nan()
    );
    println!("largest: {:e} m", Meters::max_value().0);

    println!("-- conversions (FromPrimitive, ToPrimitive, ZelCast, Zel)");
    println!("from_i32(-7) = {:?}", Meters::from_i32(-7));
    println!(
        "{} as whole metres: {:?}",
        Meters(12.7),
        Meters(12.7).to_i64()
    );
    println!(
        "{} as u8: {:?} (does not fit)",
        Meters(300.0),
        Meters(300.0).to_u8()
    );
    println!(
        "{} as u8: {:?} (no sign)",
        Meters(-1.0),
        Meters(-1.0).to_u8()
    );
    println!("cast from 42u64: {:?}", <Meters as ZelCast>::from(42u64));
    println!(
        "parsed \"ff.8\" in base 16: {:?}",
        Meters::from_str_radix("ff.8", 16)
    );
    println!(
        "parsed \"1e3\" in base 10: {:?}",
        Meters::from_str_radix("1e3", 10)
    );

    println!("-- an enumeration read from integers (FromPrimitive, ToPrimitive)");
    for degrees in [0, 90, 45, 270, 360] {
        match Heading::from_i64(degrees) {
            Some(h) => println!("{:>3}° is {:?}", degrees, h),
            None => println!("{:>3}° is no heading", degrees),
        }
    }
    let mut heading = Heading::North;
    let (mut east, mut north) = (Meters::zero(), Meters::zero());
    for _ in 0..4 {
        let (de, dn) = heading.step(Meters(10.0));
        east = east + de;
        north = north + dn;
        println!("{:?} 10 m: now {} east, {} north", heading, east, north);
        heading = heading.turn_right();
    }
    println!(
        "back where we started? {}",
        east.is_zero() && north.is_zero()
    );
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn four_right_turns_walk_a_closed_square() {
        let mut heading = Heading::North;
        let mut seen = Vec::new();
        let (mut east, mut north) = (Meters::zero(), Meters::zero());
        for _ in 0..4 {
            seen.push(heading);
            let (de, dn) = heading.step(Meters(2.5));
            east = east + de;
            north = north + dn;
            heading = heading.turn_right();
        }
        assert_eq!(
            seen,
            [Heading::North, Heading::East, Heading::South, Heading::West]
        );
        assert_eq!(heading, Heading::North);
        assert!(
            east.is_zero() && north.is_zero(),
            "{} east, {} north",
            east,
            north
        );
        assert_eq!(Heading::East.step(Meters(2.5)), (Meters(2.5), Meters(0.0)));
    }
}
