struct r#struct { r#type: u8, r#match: r#fn }
