b<!-- c
--> d
/* e
 */ café    