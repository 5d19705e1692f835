struct Wrapper { value: u64 }
