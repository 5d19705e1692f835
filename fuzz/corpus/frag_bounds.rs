struct G<T: Copy + Default = u8> where T: Clone { f: T }
