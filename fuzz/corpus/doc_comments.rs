/// A value.
/** Block doc. */
pub struct Doc {
    /// The first.
    pub a: u8,
    /** The second, with "quotes" and \backslashes\. */
    b: u16,
}
