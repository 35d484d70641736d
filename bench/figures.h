// Benchmarks print their figures with a point under every locale: the
// figures are compared across runs and machines, quoted in the README and
// read back by the programs that run the benchmarks (bench/script/run, the
// report benchmark's parent process). Qt's application object sets the C
// library's locale from the environment, so each benchmark calls this right
// after creating it; the program's own number texts never follow the C
// library's locale, so what is measured stays the same.
#pragma once

#include <clocale>

namespace tamsel::bench {

inline void PrintFiguresWithAPoint() { std::setlocale(LC_NUMERIC, "C"); }

} // namespace tamsel::bench
