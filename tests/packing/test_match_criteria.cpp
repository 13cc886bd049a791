// The engine's own wildcard match: left to right, never going back.
#include <ekzip/engine/ekzip_engine.h>

#include <gtest/gtest.h>

#include <ostream>

namespace {

class MatchProbe : public CekZipEngine {
public:
    using CekZipEngine::MatchCriteria;
};

struct MatchCase {
    const char* pattern;
    const char* name;
    int expected;
};

// Readable test names in ctest's listing.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

class MatchCriteriaTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchCriteriaTable, MatchesAsDocumented) {
    const MatchCase& c = GetParam();
    MatchProbe engine;
    EXPECT_EQ(engine.MatchCriteria(c.name, c.pattern), c.expected)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Examples, MatchCriteriaTable,
    ::testing::Values(MatchCase{"*", "any name", 1}, MatchCase{"*", "", 1},
                      MatchCase{"", "any name", 1}, MatchCase{"   ", "any name", 1},
                      MatchCase{"*.TXT", "a.txt", 1},
                      MatchCase{"*.TXT", "A.B.TXT", 0},   // the '*' binds to the first dot
                      MatchCase{"*.TXT", "A.TXT.BAK", 0}, // the name is not used up
                      MatchCase{"*.*", "README", 0}, MatchCase{"*.*", "A.B", 1},
                      MatchCase{"*A", "BANANA", 0}, MatchCase{"DATA*", "data7.csv", 1},
                      MatchCase{"A?C", "ABC", 1}, MatchCase{"A?C", "AC", 0},
                      MatchCase{"A?C", "A", 1}, // the name is used up at the '?'
                      MatchCase{"?", "", 1}, MatchCase{"*?B", "B", 1}, MatchCase{"AB", "ABC", 0},
                      MatchCase{"A.TXT", " a.txt", 1}, // blanks are trimmed
                      // Beyond the documented examples: the corners of the same algorithm.
                      MatchCase{" *.txt\t", "A.TXT ", 1}, MatchCase{"*?", "", 1},
                      MatchCase{"**", "x", 1}, MatchCase{"*?*", "abc", 1}, MatchCase{"a*", "", 0},
                      MatchCase{"?", "ab", 0}, MatchCase{"a*c", "abcbc", 0},
                      MatchCase{"a*c", "abbc", 1}, MatchCase{"x", "", 0}, MatchCase{"*b", "ab", 1},
                      // A '?' inside a '*' run consumes nothing, but the literal after the
                      // run must still be found.
                      MatchCase{"*?B", "A", 0}));

} // namespace
