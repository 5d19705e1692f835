#[repr(u8)] enum Op { Nop = 0, Load = 0x10, Store = 1 << 5, Jump = b'j', Last = Op::Jump as u8 + 1, }
