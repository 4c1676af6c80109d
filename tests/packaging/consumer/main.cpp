// Prints 100! through mp::integer.
#include <iostream>

#include "mp/integer.h"

// Multiplies up in place from 1, then streams the result.
int main() {
  mp::integer f = 1;
  for (int i = 2; i <= 100; ++i) f *= i;
  std::cout << f << '\n';
}
