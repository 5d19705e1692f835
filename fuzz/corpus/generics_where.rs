struct Sorted<K, V> where K: Ord + ?Sized, V: for<'a> Fn(&'a K) -> bool { key: Box<K>, pred: V }
