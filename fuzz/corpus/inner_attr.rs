#![allow(dead_code)] struct I(u8);
