#include "packing/match_criteria.h"

namespace ekzip::packing {

bool MatchName(CString name, CString pattern) {
    if (pattern == "*")
        return true;
    name.Trim();
    pattern.Trim();
    if (pattern.IsEmpty())
        return true;
    name.MakeUpper();
    pattern.MakeUpper();

    const int n = name.GetLength();
    const int m = pattern.GetLength();
    int i = 0; // position in the name
    int j = 0; // position in the pattern
    while (j < m) {
        char c = pattern.GetAt(j);
        if (c == '*') {
            if (j == m - 1)
                return true;
            // A run of '*' and '?' after a '*' consumes nothing of the name.
            do {
                c = pattern.GetAt(++j);
            } while ((c == '*' || c == '?') && j < m - 1);
            if (c == '*' || c == '?')
                return true;
            int found = name.Find(c, i);
            if (found < 0)
                return false;
            i = found + 1;
            ++j;
        } else if (c == '?') {
            if (i == n)
                return true; // the name ran out at a '?': the rest is not looked at
            ++i;
            ++j;
        } else {
            if (i == n || name.GetAt(i) != c)
                return false;
            ++i;
            ++j;
        }
    }
    return i == n;
}

} // namespace ekzip::packing
