struct Name(Vec<u8>);
