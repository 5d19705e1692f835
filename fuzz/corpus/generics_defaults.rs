pub struct Buf<T: Copy + Default = u8, const N: usize = 16> { data: [T; N], len: usize }
