// The Bernoulli table run: B(n) for every even n up to an upper index, by the
// recurrence over scaled fractions, reported from a lower index on. The run
// knows nothing of any toolkit; its front end (a window, the command line, a
// test) supplies the small interfaces of run_ports.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "report.h"
#include "run_ports.h"
#include "value_source.h"

namespace bz {

// The run keeps every fraction multiplied by the scale factor P, the product
// of the primes from 2 to 89 except 19, 1250986415597134251086870400071490
// (110 bits). It is built from the primes in ascending order: 2·3·5 to start,
// then four runs of the primes that follow, each run's product small enough
// for the int32_t factor of mp_mul_int (written as constant expressions of
// int32_t, a run too long would not compile). The split into runs is fixed:
// one mp_set_int and four mp_mul_int, in this order, are part of the run's
// call sequence. P only scales the intermediate fractions; the reported
// values, reduced after P is divided out, do not depend on it.
inline constexpr int32_t kScaleStart = 2 * 3 * 5;
inline constexpr std::array<int32_t, 4> kScaleFactors = {
    7 * 11 * 13 * 17 * 23 * 29,  // 11350339
    31 * 37 * 41 * 43 * 47,      // 95041567
    53 * 59 * 61 * 67 * 71,      // 907383479
    73 * 79 * 83 * 89,           // 42600829
};
static_assert(kScaleStart == 30 && kScaleFactors[0] == 11350339 && kScaleFactors[1] == 95041567 &&
              kScaleFactors[2] == 907383479 && kScaleFactors[3] == 42600829);

// One run, from the texts of the two index fields. A text that is not an
// integer raises integer_text_error after the report has been cleared and
// before any computation; a library error (MPXError and its kind) passes
// through with the lines appended so far left in the report and every integer
// of the run released.
//
// A run whose stop check answers true ends before the term it was asked for:
// the blocks of the indices completed so far stay in the report, every integer
// is released, the index caption is emptied and the time caption shows the
// elapsed time, and no summary is appended. The result says stopped.
run_result run_bernoulli_table(const std::string& lower_text, const std::string& upper_text,
                               const run_ports& ports);

// The same from the integers the two fields hold, clamped as the fields are
// (see integer_text.h): what the window runs.
run_result run_bernoulli_table(int32_t lower, int32_t upper, const run_ports& ports);

// The recurrence as a value source (value_source.h) for 2 <= lower, upper <=
// max_index: every even n up to upper computed, those from lower on handed
// on, the stop asked before every term.
std::unique_ptr<value_source> make_recurrence_source(int32_t lower, int32_t upper);

}  // namespace bz
