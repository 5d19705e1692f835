#[doc = "m"] pub struct S { a: u8, }
