struct Whole(u8);
