struct S<T = Vec<Vec<u8>>>(T) where T: Into<Vec<Vec<u8>>>;
