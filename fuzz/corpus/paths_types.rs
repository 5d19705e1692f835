struct T(::std::collections::HashMap<String, Vec<Option<Box<dyn std::any::Any + Send + Sync + 'static>>>>);
