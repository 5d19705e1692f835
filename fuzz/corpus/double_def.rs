struct A; struct B;
