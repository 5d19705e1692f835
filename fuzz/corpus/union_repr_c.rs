#[repr(C)] pub union Bits { i: i32, f: f32, b: [u8; 4] }
