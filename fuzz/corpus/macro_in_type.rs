struct M(m!(u8), [u8; n!()], <T as Tr>::Out);
