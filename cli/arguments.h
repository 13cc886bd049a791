// Command-line parsing shared by the commands: options may come before,
// between or after the operands, "--" ends the options, short flags may be
// grouped (-rq), and a value follows its option as the next argument or
// after "=" (--mode=6, -x*.tmp).
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ekzip::cli {

// A wrong command line; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionDef {
    // 0 when the option has no short form; '#' takes any digit as the
    // option, with that digit for its value (-0 ... -9, grouped as -r9).
    char short_name;
    const char* long_name; // also the key under which the option is found
    bool takes_value;
};

class ParsedArguments {
public:
    // Whether the option was given at least once.
    bool Has(const char* long_name) const;
    // The values of every occurrence, in command-line order.
    std::vector<std::string> Values(const char* long_name) const;
    // The value of the last occurrence; Has() must hold.
    std::string LastValue(const char* long_name) const;

    std::vector<std::string> operands;

private:
    friend ParsedArguments ParseArguments(const std::vector<std::string>&,
                                          std::span<const OptionDef>);
    struct Occurrence {
        std::string name;
        std::string value;
    };
    std::vector<Occurrence> occurrences_;
};

// Throws UsageError for an unknown option or a missing value.
ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::span<const OptionDef> defs);

// Throws UsageError when one of the typed operands is empty: an empty
// FILESPEC or MEMBER would otherwise select everything.
void RejectEmptyOperands(const std::vector<std::string>& typed, const char* what);

// A whole decimal or 0x-prefixed hexadecimal int; throws UsageError naming
// the option otherwise.
int ParseInteger(const std::string& text, const char* option);

// The --threads value: 0 (one per core) when it is not given.
unsigned ThreadsFromOptions(const ParsedArguments& parsed);

} // namespace ekzip::cli
