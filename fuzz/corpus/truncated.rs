pub struct Half<T: 
