struct G<T>>(T);
