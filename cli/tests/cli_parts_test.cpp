// The command's own logic, apart from the library: parsing the command
// line, resolving typed paths, the progress line, the answers typed, and
// names made printable, and a listing's columns.
#include "arguments.h"
#include "event_log.h"
#include "exit_status.h"
#include "file_error.h"
#include "file_spec.h"
#include "list_row.h"
#include "name_list.h"
#include "printable.h"
#include "progress_line.h"
#include "replace_question.h"
#include "stopped_work.h"
#include "stored_names.h"
#include "system.h"
#include "wildcard.h"

#include <ekzip/ekzip.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace ekzip::cli {
namespace {

// Each entry gives the short letter, the long name and whether a value follows. The 0 leaves mode
// without a short form, and '#' stands for a digit, so "-5" is read as level with the value "5".
constexpr OptionDef kOptionDefs[] = {{'r', "recurse", false},
                                     {'q', "quiet", false},
                                     {'x', "exclude", true},
                                     {0, "mode", true},
                                     {'#', "level", true}};

TEST(ParseArgumentsTest, OptionsMayComeAnywhereAndValuesInEveryForm) {
    // "-rq" is two flags in one argument. The value of -x may be the next argument or the rest of
    // the same one, as in "-x*.old". After "--" nothing is an option any more, so "-not-an-option"
    // becomes an operand.
    ParsedArguments parsed =
        ParseArguments({"a.ezp", "-rq", "dir", "-x", "*.tmp", "--exclude=*.bak", "-x*.old",
                        "--mode", "6", "--", "-not-an-option"},
                       kOptionDefs);
    EXPECT_EQ(parsed.operands, (std::vector<std::string>{"a.ezp", "dir", "-not-an-option"}));
    EXPECT_TRUE(parsed.Has("recurse"));
    EXPECT_TRUE(parsed.Has("quiet"));
    // Values come back in command-line order, whichever of the three forms gave them.
    EXPECT_EQ(parsed.Values("exclude"), (std::vector<std::string>{"*.tmp", "*.bak", "*.old"}));
    EXPECT_EQ(parsed.LastValue("mode"), "6");
}

TEST(ParseArgumentsTest, DigitsAreTheOptionThatTakesThem) {
    // In "-r9q" the digit is a complete value, and the letters after it are still read as flags.
    // In "-x1" the option before the digit takes a value, so the 1 goes to exclude and not to
    // level.
    ParsedArguments parsed =
        ParseArguments({"-5", "a.ezp", "-r9q", "dir", "-x1", "--level=3", "-0"}, kOptionDefs);
    EXPECT_EQ(parsed.operands, (std::vector<std::string>{"a.ezp", "dir"}));
    EXPECT_EQ(parsed.Values("level"), (std::vector<std::string>{"5", "9", "3", "0"}));
    EXPECT_EQ(parsed.Values("exclude"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(parsed.Has("recurse"));
    EXPECT_TRUE(parsed.Has("quiet"));
    // Digits have no built-in meaning: in a table without a '#' entry, the 9 is an unknown option
    // like any other.
    constexpr OptionDef kNoDigits[] = {{'r', "recurse", false}};
    EXPECT_THROW(ParseArguments({"-r9"}, kNoDigits), UsageError);
}

TEST(ParseArgumentsTest, RejectsWhatItDoesNotKnow) {
    // In turn: an unknown long name, an unknown letter, an unknown letter after a known one, two
    // options whose value is missing at the end of the line, and a value given to a flag that
    // takes none.
    const std::vector<std::vector<std::string>> wrong = {{"--nope"}, {"-z"},     {"-rz"},
                                                         {"-x"},     {"--mode"}, {"--recurse=1"}};
    for (const auto& args : wrong)
        EXPECT_THROW(ParseArguments(args, kOptionDefs), UsageError) << args[0];
}

TEST(ParseIntegerTest, DecimalAndHexOnly) {
    EXPECT_EQ(ParseInteger("14", "mode"), 14);
    EXPECT_EQ(ParseInteger("010", "mode"), 10); // not octal
    EXPECT_EQ(ParseInteger("0x30", "mode"), 0x30);
    // The whole text has to be a number that fits: the empty text has no digits, "6x" has
    // something left over, and 99999999999 is beyond 32 bits.
    for (const char* wrong : {"", "6x", "x", "99999999999"})
        EXPECT_THROW(ParseInteger(wrong, "mode"), UsageError) << wrong;
}

TEST(ResolvePathTest, AbsoluteAndNormalInOneSpelling) {
    // The expected paths are built with the system's own separator while most typed ones use '/',
    // so the same table also checks that '/' is turned into it. The current folder is passed in,
    // so the result does not depend on where the test runs.
    const std::string s(1, kSeparator);
    const std::string cwd = s + "home" + s + "u";
    struct Case {
        std::string typed;
        std::string resolved;
    };
    // A separator at the end marks a folder: "tree/" keeps its own, and "." and ".." gain one
    // because they can name nothing else. Repeated separators and "." parts drop out, and
    // wildcards pass through as ordinary characters.
    const Case cases[] = {
        {"a.txt", cwd + s + "a.txt"},
        {"./tree", cwd + s + "tree"},
        {"tree/", cwd + s + "tree" + s},
        {"tree//sub/./x", cwd + s + "tree" + s + "sub" + s + "x"},
        {".", cwd + s},
        {"..", s + "home" + s},
        {"../other/*.txt", s + "home" + s + "other" + s + "*.txt"},
        {s + "abs" + s + ".." + s + ".." + s + "x", s + "x"}, // never above the root
        {s, s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.typed, cwd), c.resolved) << c.typed;
}

TEST(FormatTest, BytesAndDurations) {
    EXPECT_EQ(FormatBytes(0), "0 B");
    EXPECT_EQ(FormatBytes(1023), "1023 B");
    EXPECT_EQ(FormatBytes(1536), "1.5 KiB");
    // 1048575 bytes are 1023.999 KiB, which one decimal would round to 1024.0, so the unit has to
    // be chosen with the rounding in mind.
    EXPECT_EQ(FormatBytes(1048575), "1.0 MiB"); // not "1024.0 KiB"
    EXPECT_EQ(FormatBytes(5ull << 30), "5.0 GiB");
    EXPECT_EQ(FormatDuration(5.4), "0:05");
    EXPECT_EQ(FormatDuration(754), "12:34");
    EXPECT_EQ(FormatDuration(3723), "1:02:03");
}

TEST(FormatTest, ProgressShowsRateAndTimeLeft) {
    ekzip::Progress progress;
    progress.files_done = 3;
    progress.files_total = 10;
    progress.bytes_done = 10 << 20;
    progress.bytes_total = 40 << 20;
    // 10 MiB in 2.0 seconds is 5.0 MiB/s, and the 30 MiB still to do take 6 seconds at that rate.
    EXPECT_EQ(FormatProgress(progress, 2.0),
              "packing 3/10 files, 10.0 MiB of 40.0 MiB, 5.0 MiB/s, 0:06 left");
    // Before any byte is done there is no rate to tell.
    progress.work = ekzip::Progress::Work::kUnpacking;
    progress.bytes_done = 0;
    // With a total of zero the count stands alone: "3 files" rather than "3/0 files".
    progress.files_total = 0;
    EXPECT_EQ(FormatProgress(progress, 1.0), "unpacking 3 files, 0 B of 40.0 MiB");
}

// Reads back what the line wrote into a temporary file.
std::string Drawn(std::FILE* file) {
    // The line has only written forward, so the file position is the number of bytes written. It
    // must be taken before the rewind, which C also requires between writing to a stream and
    // reading from it.
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    size_t got = std::fread(text.data(), 1, text.size(), file);
    text.resize(got);
    return text;
}

TEST(ProgressLineTest, SilentOnShortWorkThenDrawnAndCleared) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProgressLine line(file);
    ekzip::Progress progress;
    progress.bytes_done = 1;
    // Report is given the time by its caller, so the test makes up its moments from this one and
    // never has to sleep.
    auto start = ProgressLine::Clock::now();
    line.Report(progress, start);
    line.Report(progress, start + std::chrono::milliseconds(200));
    EXPECT_EQ(std::ftell(file), 0) << "short work shows nothing";
    line.Report(progress, start + std::chrono::seconds(1));
    // Only 10 ms after the line was drawn at one second, so this report must add nothing to the
    // file.
    line.Report(progress, start + std::chrono::milliseconds(1010));
    progress.finished = true;
    line.Report(progress, start + std::chrono::seconds(2));
    std::string drawn = Drawn(file);
    // The rate counts from the first report: 1 byte after 1 second is 1 B/s. The reports at 200 ms
    // and 1010 ms leave no trace in the expected text.
    std::string text = "\rpacking 0 files, 1 B, 1 B/s";
    // The text's leading carriage return takes no column, so one blank fewer than its length
    // covers the line. The last carriage return puts the cursor back at the start for whatever is
    // printed next.
    EXPECT_EQ(drawn, text + "\r" + std::string(text.size() - 1, ' ') + "\r")
        << "one redraw within 100 ms, and the line blanked at the end";
    std::fclose(file);
}

TEST(AnswerTest, OnlyYesMeansYes) {
    for (const char* yes : {"y", "Y", "yes", " YES\r"})
        EXPECT_TRUE(IsYes(yes)) << yes;
    // The whole trimmed word is compared, so "yep" is not taken for its first letter, and the
    // blank inside "ye s" stays because only the ends are trimmed.
    for (const char* no : {"", "n", "no", "yep", "ye s"})
        EXPECT_FALSE(IsYes(no)) << no;
}

TEST(FileErrorTest, PathCauseAndNumber) {
    EXPECT_EQ(DescribeFileError("out/a.ezp", 5), "out/a.ezp: access denied (cause 5)");
    EXPECT_EQ(DescribeCause(14), "end of file");
    EXPECT_EQ(DescribeCause(99), "unknown error");
}

TEST(FileErrorTest, EventsInWordsWithTheCodeInParentheses) {
    struct Case {
        const char* reason;
        int cause;
        const char* text;
    };
    // The reason comes first and the cause's words follow in parentheses, unless both say the
    // same. An empty or null reason gives way to the cause, and cause 0 adds nothing, so with
    // neither of them only "unspecified error" is left.
    const Case cases[] = {
        {"read error", 10, "read error (hardware input/output error, cause 10)"},
        {"no such file", 2, "no such file (file not found, cause 2)"},
        {"access denied", 5, "access denied (cause 5)"}, // the reason is the cause's words
        {"", 13, "disk full (cause 13)"},
        {nullptr, 13, "disk full (cause 13)"},
        {"its payload is damaged", 0, "its payload is damaged"},
        {"", 0, "unspecified error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeFailure(c.reason, c.cause), c.text) << c.text;
    // A failed read of the archive keeps its reason: it is not damage.
    EXPECT_EQ(DescribeReadFailure("read error", 10),
              "read error: hardware input/output error (cause 10)");
}

// A file that changed while it was packed is named on standard error and
// fails the pack, as a left-out file does, though it is stored.
TEST(EventLogTest, AChangedFileIsNamedAndFailsThePack) {
    // While it lives, this object is the library's user interface, and its destructor puts the
    // earlier one back for the tests that follow. Declared first, it outlives the log built on it.
    TerminalUi ui;
    EventLog log(ui);
    ekzip::Event changed;
    changed.kind = ekzip::Event::Kind::kFileChanged;
    changed.path = "tree/growing.log";
    changed.reason = "changed while it was read";
    testing::internal::CaptureStderr();
    log.OnEvent(changed);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("tree/growing.log: changed while it was read"), std::string::npos) << told;
    // A changed file has a count of its own and is not among those left out, yet either kind must
    // keep the pack from being reported as whole.
    EXPECT_EQ(log.left_out(), 0);
    EXPECT_EQ(log.changed(), 1);
    EXPECT_FALSE(log.PackedWhole());
    EXPECT_TRUE(log.AnyLoss()); // the library's own message is then not shown twice
}

TEST(TypedPathTest, AbsoluteAndParentParts) {
    const std::string s(1, kSeparator);
    struct Case {
        std::string typed;
        bool absolute;
        bool parent;
    };
    // Only a component that is exactly ".." counts as a parent part. Dots inside a longer name, as
    // in "a..b/..c" or "...", are ordinary characters.
    const Case cases[] = {
        {"proj", false, false},     {"./proj/doc", false, false}, {s + "etc", true, false},
        {"../x", false, true},      {"a/../b", false, true},      {"a/..", false, true},
        {"a..b/..c", false, false}, {"...", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAbsoluteTyped(c.typed), c.absolute) << c.typed;
        EXPECT_EQ(HasParentComponent(c.typed), c.parent) << c.typed;
    }
    struct Leading {
        std::string typed;
        // Empty when a ".." comes after a name, as in "../t/../u", because the parent parts are
        // then not all leading. That differs from 0, which means there are none.
        std::optional<size_t> parents;
    };
    const Leading leading[] = {
        {"proj", 0},
        {"../t/uni", 1},
        {"./../../t", 2},
        {"..", 1},
        {"../..", 2},
        {"../t/../u", std::nullopt},
        {"a/..", std::nullopt},
        {"..a/b", 0},
    };
    for (const Leading& c : leading)
        EXPECT_EQ(LeadingParentParts(c.typed), c.parents) << c.typed;
    EXPECT_EQ(BareName("tree" + s + "a" + s + "x.txt"), "x.txt");
    EXPECT_EQ(BareName("x.txt"), "x.txt");
}

// A listing's columns read as printf prints them: ratios that round up,
// down and to zero, negative ones (stored bytes above the length), and one
// too large for the tenths, which printf itself prints.
TEST(ListRowTest, ColumnsReadAsPrintfPrintsThem) {
    // 2000 against 1999 saves 0.05 percent, right between 0.0 and 0.1, while 20000 against 19999
    // saves 0.005 and reads as zero. A length of 0 leaves nothing to divide by.
    const uint64_t cases[][2] = {{0, 0},          {1, 0},       {1, 1},         {3, 2},
                                 {2000, 1999},    {2000, 2001}, {20000, 19999}, {7, 9},
                                 {1, 1000},       {1000, 1},    {3, 1},         {UINT64_MAX, 1},
                                 {1, UINT64_MAX}, {4096, 57},   {100000, 99995}};
    for (const auto& [length, compressed] : cases) {
        // Each call returns the position just after what it wrote, so the three fields chain. The
        // string is then built from that range and needs no closing NUL.
        char room[3 * kFieldRoom];
        char* at = PutNumber(room, length, 12);
        at = PutNumber(at, compressed, 12);
        at = PutPercent(at, SavedPercent(length, compressed));
        const std::string line(room, at);
        char expected[600];
        // SavedPercent feeds both sides, so this compares the printing alone and would not notice
        // a wrong percentage.
        std::snprintf(expected, sizeof expected, "%12" PRIu64 "%12" PRIu64 "%6.1f", length,
                      compressed, SavedPercent(length, compressed));
        EXPECT_EQ(line, expected) << length << " " << compressed;
    }
}

TEST(NameListTest, LinesOrNulSeparatedNamesWithoutEmptyOnes) {
    struct Case {
        std::string input;
        bool null_separated;
        std::vector<std::string> names;
    };
    // In lines, a carriage return before the line feed is dropped and the last name needs no line
    // feed. Between NULs a line feed belongs to the name. The length 9 is given because the string
    // would otherwise end at its first NUL.
    const Case cases[] = {
        {"a.txt\ndir/b c.txt\n", false, {"a.txt", "dir/b c.txt"}},
        {"a.txt\r\n\r\n\nlast", false, {"a.txt", "last"}},
        {std::string("a\nb\0c d\0\0", 9), true, {"a\nb", "c d"}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        // tmpfile opens in binary mode, so the carriage returns reach the reader unchanged on
        // Windows too.
        std::fwrite(c.input.data(), 1, c.input.size(), file);
        std::rewind(file);
        std::optional<std::vector<std::string>> names = ReadNameList(file, c.null_separated);
        std::fclose(file);
        // Input without names gives an empty list, not a missing one. The check also has to stop
        // the test here, because the next line dereferences the result.
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(*names, c.names) << c.input;
    }
}

TEST(PrintableTest, ControlAndStrayBytesAreEscaped) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Carriage return, tab and line feed get their short escapes, and other control bytes become
    // \x with two lowercase hex digits.
    const Case cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"cr\rname", "cr\\rname"},
        {"esc\x1b[31m", "esc\\x1b[31m"},
        {"tab\tnl\n", "tab\\tnl\\n"},
        {"del\x7f", "del\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
    // A listing's one-pass form shows each name as the two steps do, after
    // what the row holds already.
    const std::string names[] = {"proj\\doc\\b.txt",
                                 "a\\cr\rname",
                                 "esc\\\x1b[31m",
                                 "caf\xc3\xa9\\x",
                                 "raw-\xe9\xff",
                                 "\\",
                                 ""};
    for (const std::string& name : names) {
        std::string row = "row  ";
        AppendShownName(row, name);
        EXPECT_EQ(row, "row  " + Printable(NativeName(name))) << Printable(name);
    }
    // These results take the name as UTF-8. On Windows names are in the system code page, where a
    // byte such as 0xe9 can be a letter. The bytes c2 9b are well-formed UTF-8, but for a control
    // character, so both are escaped.
    if (kSeparator == '/') {
        // UTF-8 letters stay; stray bytes and C1 controls do not.
        EXPECT_EQ(Printable("caf\xc3\xa9"), "caf\xc3\xa9");
        EXPECT_EQ(Printable("raw-\xe9\xff"), "raw-\\xe9\\xff");
        EXPECT_EQ(Printable("c1\xc2\x9b"), "c1\\xc2\\x9b");
    }
    EXPECT_EQ(JsonString("a\"b\\c\rd"), "\"a\\\"b\\\\c\\u000dd\"");
    EXPECT_EQ(NativeName("proj\\doc\\b.txt"),
              "proj" + std::string(1, kSeparator) + "doc" + std::string(1, kSeparator) + "b.txt");
}

// The one-pass form looks at names several bytes at a time: every byte
// value at every place of names of up to three words, among separators and
// bytes on either side of the bounds, is shown as the two steps show it.
TEST(PrintableTest, ShownNamesReadAsTheTwoStepsAtEveryPlace) {
    const char neighbours[] = {'a', '\\', ' ', '~', '\x80', '\xff'};
    // Twenty bytes are two full words of eight and part of a third, so every place within a word
    // and both word borders are reached. That makes 6 x 210 x 256 = 322560 names.
    for (size_t length = 1; length <= 20; ++length)
        for (char fill : neighbours)
            for (size_t at = 0; at < length; ++at)
                for (int value = 0; value < 256; ++value) {
                    std::string name(length, fill);
                    // The counter is an int because a byte would wrap after 255 and the loop would
                    // never end.
                    name[at] = static_cast<char>(value);
                    std::string row = "r";
                    AppendShownName(row, name);
                    // ASSERT rather than EXPECT, so that a fault stops at the first name instead
                    // of printing many thousands of failures.
                    ASSERT_EQ(row, "r" + Printable(NativeName(name)))
                        << "byte " << value << " at " << at << " of " << length;
                }
}

TEST(ReplaceAnswerTest, YesNoAllNone) {
    struct Case {
        const char* typed;
        std::optional<ReplaceAnswer> answer;
    };
    // Case matters for one letter only in meaning: "n" is No for this file, while "N" is None. An
    // unknown or empty answer gives no value, so the caller can tell it from a No.
    const Case cases[] = {
        {"y", ReplaceAnswer::kYes},  {" YES\r", ReplaceAnswer::kYes}, {"n", ReplaceAnswer::kNo},
        {"no", ReplaceAnswer::kNo},  {"A", ReplaceAnswer::kAll},      {"all", ReplaceAnswer::kAll},
        {"N", ReplaceAnswer::kNone}, {"None", ReplaceAnswer::kNone},  {"", std::nullopt},
        {"maybe", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseReplaceAnswer(c.typed), c.answer) << c.typed;
}

// The shell's wildcards, backtracking, with either separator and without
// regard to case; '*' and '?' cross folders only when asked.
TEST(WildcardTest, MatchesAsAShellDoes) {
    constexpr Star kWithin = Star::kWithinName;
    constexpr Star kAcross = Star::kAcrossFolders;
    struct Case {
        const char* name;
        const char* pattern;
        Star star;
        bool matches;
    };
    // For "abcabd" against "*ab?", the first "ab" leaves "abd" unmatched after '?', so the star
    // has to grow to "abc" and try again. "data[1].txt" does not match itself as a pattern,
    // because [1] stands for the single character 1.
    const Case cases[] = {
        {"server.prod.key", "*.key", kWithin, true}, // backtracks past the first dot
        {"k/server.prod.key", "*.key", kAcross, true},
        {"k/server.prod.key", "*.key", kWithin, false},
        {"proj\\a.b.txt", "*.txt", kAcross, true},
        {"proj\\b.txt", "*/b.txt", kAcross, true},
        {"k\\sub\\GL\\y.c", "*/GL/*", kAcross, true},
        {"k/GLX/y.c", "*/GL/*", kAcross, false},
        {"k/sub/GL/y.c", "k\\*\\y.c", kAcross, true},
        {"k/sub/GL/y.c", "k/*/y.c", kWithin, false},
        {"k/sub/y.c", "k/*/y.c", kWithin, true},
        {"a/b", "a?b", kAcross, true},
        {"a/b", "a?b", kWithin, false},
        {"README.TXT", "readme.*", kWithin, true},
        {"abcabd", "*ab?", kWithin, true},
        {"aaaab", "*a*a*b", kWithin, true},
        {"ab", "a*b*c", kWithin, false},
        {"", "*", kWithin, true},
        {"x", "", kWithin, false},
        {"b.txt", "[a-c].txt", kWithin, true},
        {"B.txt", "[a-c].txt", kWithin, true},
        {"d.txt", "[a-c].txt", kWithin, false},
        {"d.txt", "[!a-c].txt", kWithin, true},
        {"a.txt", "[^a].txt", kWithin, false},
        {"].txt", "[]].txt", kWithin, true},
        {"a/b", "a[/]b", kAcross, false}, // a set never holds a separator
        {"data[1].txt", "data[1].txt", kWithin, false},
        {"data1.txt", "data[1].txt", kWithin, true},
        {"[x", "[x", kWithin, true}, // no closing bracket: itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern, c.star), c.matches)
            << c.name << " against " << c.pattern;
    // The brackets are plain characters here, so a file with such a name can be found by it. Case
    // and the kind of separator still make no difference.
    EXPECT_TRUE(IsSameName("k\\data[1].TXT", "K/data[1].txt"));
    EXPECT_FALSE(IsSameName("k/data1.txt", "k/data[1].txt"));
    EXPECT_TRUE(HasWildcard("a[1]"));
    EXPECT_FALSE(HasWildcard("a.txt"));
}

// Whatever stops a command, the tool says what it was and exits 3.
TEST(StoppedWorkTest, EveryExceptionIsToldAndEndsWithStatusThree) {
    struct Case {
        const char* what;
        std::exception_ptr thrown;
        const char* said;
    };
    // The exception is caught and kept as a pointer, so that the table can hold different types
    // side by side. The null pointer at the end is reached only if the function returns without
    // throwing.
    auto thrown_by = [](void (*raise)()) {
        try {
            raise();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    // 28 is the system's own error number. The message gives the cause instead, which is 13 for
    // diskFull.
    const Case cases[] = {
        {"file error",
         thrown_by([] { AfxThrowFileException(CFileException::diskFull, 28, "out.ezp"); }),
         "ekzip: out.ezp: disk full (cause 13)\n"},
        {"framework's memory", thrown_by([] { AfxThrowMemoryException(); }),
         "ekzip: out of memory\n"},
        {"standard memory", thrown_by([] { throw std::bad_alloc(); }), "ekzip: out of memory\n"},
        {"standard", thrown_by([] { throw std::runtime_error("broken"); }),
         "ekzip: stopped by an unexpected error: broken\n"},
        {"anything", thrown_by([] { throw 42; }), "ekzip: stopped by an unexpected error\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReportStoppedWork(c.thrown), kExitFileError) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this checks how
        // the output begins and allows more text after it.
        EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(c.said, 0), 0u) << c.what;
    }
}

} // namespace
} // namespace ekzip::cli
