#[zel_traits = r#"raw"#] struct W(u8);
