#[zel_traits = "z\
   t"] struct W(u8);
