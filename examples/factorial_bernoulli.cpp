// 1000! and the Bernoulli numbers B(0)..B(20) with mp::integer.
#include <iostream>
#include <vector>

#include "mp/integer.h"

// A fraction in lowest terms with a positive denominator.
struct fraction {
  mp::integer num, den = 1;

  void reduce() {
    const mp::integer g = gcd(num, den);
    num /= g;
    den /= g;
    if (den.sign() < 0) {
      num = -num;
      den = -den;
    }
  }
};

fraction operator-(const fraction& a, const fraction& b) {
  fraction r{a.num * b.den - b.num * a.den, a.den * b.den};
  r.reduce();
  return r;
}

int main() {
  mp::integer f = 1;
  for (int i = 2; i <= 1000; ++i) f *= i;
  std::cout << "1000! = " << f << "\n";

  // Akiyama-Tanigawa: row m starts with 1/(m + 1), and each entry to the left
  // is j (a[j-1] - a[j]); the first entry of row m is B(m) (with B(1) = +1/2).
  const int n = 20;
  std::vector<fraction> a(n + 1);
  for (int m = 0; m <= n; ++m) {
    a[m] = fraction{1, m + 1};
    for (int j = m; j >= 1; --j) {
      a[j - 1] = a[j - 1] - a[j];
      a[j - 1].num *= j;
      a[j - 1].reduce();
    }
    if (m <= 1 || m % 2 == 0) std::cout << "B(" << m << ") = " << a[0].num << "/" << a[0].den << "\n";
  }
}
