struct Größe { ß: u8, 東京: u16 }
