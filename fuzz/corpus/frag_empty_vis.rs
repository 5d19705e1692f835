 struct Empty( u8);
