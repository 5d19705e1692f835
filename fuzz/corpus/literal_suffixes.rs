enum L { A = 1_000i64 as isize, B = 0o17, C = 0b1_0, D = 0xFF_FFusize as isize }
