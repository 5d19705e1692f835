#[zel_traits = "nt"] struct W(i32);
