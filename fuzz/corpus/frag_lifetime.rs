struct L<'a>(&'a str);
