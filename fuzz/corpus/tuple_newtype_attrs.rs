#[derive(Clone, Copy)] #[repr(transparent)] pub(crate) struct Id(#[doc = "inner"] u32);
