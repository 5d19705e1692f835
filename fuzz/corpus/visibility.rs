pub(in crate::a::b) struct V(pub(super) u8, pub(self) u16, pub(crate) u32);
