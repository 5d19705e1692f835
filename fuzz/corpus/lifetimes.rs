pub struct View<'a, 'b: 'a, T: 'b + ?Sized> { head: &'a T, tail: &'b [T], f: fn(&'a u8) -> &'a u8 }
