enum E { A = 10, B, C = 20, D }
