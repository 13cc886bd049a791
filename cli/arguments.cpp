/*
 * Sorts a command line into operands and option occurrences, and converts option values on
 * request. ParseArguments walks the arguments once, looks each option up in the caller's table and
 * records it under its long name, whichever form was typed. Has, Values and LastValue then search
 * those records, which keep command-line order. Numbers are not checked while parsing:
 * ParseInteger and ThreadsFromOptions do that afterwards, and bad input at either stage throws
 * UsageError.
 */
#include "arguments.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ekzip::cli {

namespace {

const OptionDef* FindLong(std::span<const OptionDef> defs, const std::string& name) {
    for (const OptionDef& def : defs)
        if (name == def.long_name)
            return &def;
    return nullptr;
}

const OptionDef* FindShort(std::span<const OptionDef> defs, char name) {
    for (const OptionDef& def : defs)
        if (def.short_name != 0 && def.short_name == name)
            return &def;
    return nullptr;
}

} // namespace

bool ParsedArguments::Has(const char* long_name) const {
    for (const Occurrence& occurrence : occurrences_)
        if (occurrence.name == long_name)
            return true;
    return false;
}

std::vector<std::string> ParsedArguments::Values(const char* long_name) const {
    std::vector<std::string> values;
    for (const Occurrence& occurrence : occurrences_)
        if (occurrence.name == long_name)
            values.push_back(occurrence.value);
    return values;
}

std::string ParsedArguments::LastValue(const char* long_name) const {
    // back() needs at least one value, so ThreadsFromOptions asks Has first.
    return Values(long_name).back();
}

ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::span<const OptionDef> defs) {
    ParsedArguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // The "--" itself is dropped and the rest is kept unexamined, so "-- -r" yields the
            // operand "-r".
            parsed.operands.insert(parsed.operands.end(), args.begin() + i + 1, args.end());
            break;
        }
        // A lone "-" is an operand, as is everything not starting with "-".
        if (arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg[1] == '-') {
            size_t equals = arg.find('=');
            // For "--mode=6" equals is 6, so the name is the 4 characters from index 2, "mode",
            // and the value starts at index 7. Without "=" the length is npos, which takes the
            // rest.
            std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionDef* def = FindLong(defs, name);
            if (!def)
                throw UsageError("unknown option --" + name);
            std::string value;
            if (!def->takes_value) {
                if (equals != std::string::npos)
                    throw UsageError("--" + name + " takes no value");
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, even "-r" or "--", and
                // advancing i keeps it from being parsed again.
                value = args[++i];
            } else {
                throw UsageError("--" + name + " needs a value");
            }
            parsed.occurrences_.push_back({def->long_name, value});
            continue;
        }
        // A group of short options; one that takes a value ends the group.
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionDef* def = FindShort(defs, arg[k]);
            // A digit with an option of its own wins; otherwise the '#' entry takes it. In "-r9",
            // r is recorded first, then the '#' option with the value "9".
            const OptionDef* digit =
                def || arg[k] < '0' || arg[k] > '9' ? nullptr : FindShort(defs, '#');
            if (digit) {
                parsed.occurrences_.push_back({digit->long_name, std::string(1, arg[k])});
                continue;
            }
            if (!def)
                throw UsageError(std::string("unknown option -") + arg[k]);
            std::string value;
            if (def->takes_value) {
                // The rest of the group is the value, so "-x*.tmp" gives "*.tmp"; only when
                // nothing is left is the next argument used.
                if (k + 1 < arg.size())
                    value = arg.substr(k + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    throw UsageError(std::string("-") + arg[k] + " needs a value");
                parsed.occurrences_.push_back({def->long_name, value});
                break;
            }
            parsed.occurrences_.push_back({def->long_name, value});
        }
    }
    return parsed;
}

void RejectEmptyOperands(const std::vector<std::string>& typed, const char* what) {
    for (const std::string& operand : typed)
        if (operand.empty())
            throw UsageError(std::string("an empty ") + what + " names nothing");
}

int ParseInteger(const std::string& text, const char* option) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 10 unless 0x says otherwise: a leading zero is not octal here.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    long value = std::strtol(begin, &end, hex ? 16 : 10);
    // An end pointer short of the terminator means trailing text, as in "12k", or no digits at
    // all. The int limits matter where long is wider than int, since ERANGE then comes too late to
    // protect the cast.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw UsageError(std::string("--") + option + " needs a whole number, not '" + text + "'");
    return static_cast<int>(value);
}

unsigned ThreadsFromOptions(const ParsedArguments& parsed) {
    if (!parsed.Has("threads"))
        return 0;
    int threads = ParseInteger(parsed.LastValue("threads"), "threads");
    // A typed 0 is refused, so a returned 0 can only mean that the option was absent.
    if (threads < 1 || threads > 1024)
        throw UsageError("--threads needs a number from 1 to 1024, not '" +
                         parsed.LastValue("threads") + "'");
    return static_cast<unsigned>(threads);
}

} // namespace ekzip::cli
