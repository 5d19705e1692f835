struct Point { pub x: i32, y: i32, }
