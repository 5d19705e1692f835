#[zel_traits(crate = "x")] struct W(i64);
