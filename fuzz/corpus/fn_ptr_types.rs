struct F(for<'a> unsafe extern "C" fn(&'a u8, ...) -> *const u8);
