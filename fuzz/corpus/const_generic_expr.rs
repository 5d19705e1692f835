struct Arr<const N: usize = { 4 * 2 }>([u8; N]);
