struct Q((u8, i16), [u32; 3], &'static mut [i64], *mut (), !);
