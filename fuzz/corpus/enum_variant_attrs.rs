enum A { #[doc = "a"] #[cfg(any())] X = 1, #[zel_traits = "y"] Y, }
