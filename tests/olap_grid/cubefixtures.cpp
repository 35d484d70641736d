// The cube test fixtures of the engine tests, compiled into this test
// executable as well: the grid tests lay out the same small cubes.
#include "olap_engine/cubefixture.cpp"
#include "olap_engine/pivotfixture.cpp"
