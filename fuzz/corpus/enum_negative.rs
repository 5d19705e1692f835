#[repr(i32)] pub enum Sign { Minus = -1, Zero = 0, Plus = 1 }
