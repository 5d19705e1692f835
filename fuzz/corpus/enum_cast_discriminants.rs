enum C { A = 1u8 as isize, B = (2 + 3) * 4, C = { const X: isize = 7; X }, D = i32::MAX as isize }
