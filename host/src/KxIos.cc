#include "KxIos.hh"

#include <iostream>

// <iostream> above constructs the standard streams before this definition.
std::ostream Kxcout(std::cout.rdbuf());
