struct W<T>(T) where T: Clone;
