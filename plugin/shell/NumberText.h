#pragma once
// Numbers in messages, written as a user would type them: whole numbers in full
// (2147483647, 1000000), others in the shortest form that reads back to the same value
// (0.1, 100.5, 1e+30).
#include <maya/MString.h>

MString numberText(double value);
