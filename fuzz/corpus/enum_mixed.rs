enum Shape { Circle { r: f64 }, Rect(f64, f64), Point, }
