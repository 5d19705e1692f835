#[derive(Clone, Copy, PartialEq, PartialOrd)] struct F64(f64);
