struct D(Vec<Vec<Vec<Vec<Vec<Vec<Vec<Vec<((((((((u8,),),),),),),),)>>>>>>>>);
