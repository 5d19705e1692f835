struct Assoc<I: Iterator>(<I as Iterator>::Item, <Vec<u8> as IntoIterator>::IntoIter);
