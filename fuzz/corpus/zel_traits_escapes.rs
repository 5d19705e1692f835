#[zel_traits = "\u{7a}t\x5f"] struct W(u8);
