#include "printable.h"

#include "file_spec.h"

#include <cstdio>
#include <filesystem>

namespace ekzip::cli {

namespace {

// Windows names are in the system code page, where every byte above 0x7F is
// a character; elsewhere they are UTF-8.
constexpr bool kNamesAreUtf8 = std::filesystem::path::preferred_separator == '/';

std::string Hex(unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

// The length of the UTF-8 character that starts text at i, or 0 when the
// bytes there are not one (a stray continuation byte, a cut or overlong
// sequence, a C1 control).
size_t Utf8Length(std::string_view text, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = at(i);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
    if (lead == 0xC2 && at(i + 1) < 0xA0)
        return 0; // U+0080 to U+009F, controls that terminals obey
    if ((lead == 0xE0 && at(i + 1) < 0xA0) || (lead == 0xF0 && at(i + 1) < 0x90) ||
        (lead == 0xF4 && at(i + 1) >= 0x90) || (lead == 0xED && at(i + 1) >= 0xA0))
        return 0;
    return length;
}

// Printable ASCII, and any byte of a code page's own characters.
bool ShownAsIs(unsigned char byte) {
    return (byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && !kNamesAreUtf8);
}

} // namespace

std::string Printable(std::string_view text) {
    std::string shown;
    AppendPrintable(shown, text);
    return shown;
}

void AppendPrintable(std::string& shown, std::string_view text) {
    shown.reserve(shown.size() + text.size());
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (ShownAsIs(byte)) {
            // A run at a time: most names are shown as they are.
            size_t end = i + 1;
            while (end < text.size() && ShownAsIs(static_cast<unsigned char>(text[end])))
                ++end;
            shown.append(text.substr(i, end - i));
            i = end;
        } else if (byte == '\n' || byte == '\r' || byte == '\t') {
            shown += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
            ++i;
        } else if (size_t length = byte >= 0x80 ? Utf8Length(text, i) : 0) {
            shown.append(text.substr(i, length));
            i += length;
        } else {
            shown += Hex(byte);
            ++i;
        }
    }
}

std::string NativeName(std::string_view entry_name) {
    std::string name(entry_name);
    for (char& ch : name)
        if (ch == '\\')
            ch = kSeparator;
    return name;
}

void AppendShownName(std::string& shown, std::string_view entry_name) {
    const size_t start = shown.size();
    shown.append(entry_name);
    char* out = shown.data() + start;
    // No branch on each byte, so that the compiler looks at many at once.
    unsigned char unusual = 0;
    for (size_t i = 0; i < entry_name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        unusual |= static_cast<unsigned char>((byte < 0x20) | (byte >= 0x7F));
        out[i] = byte == '\\' ? kSeparator : static_cast<char>(byte);
    }
    if (unusual == 0)
        return;
    shown.resize(start);
    AppendPrintable(shown, NativeName(entry_name));
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte >= 0x80 && kNamesAreUtf8 ? Utf8Length(text, i) : 0;
        if (length > 0) {
            json.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += text[i];
        } else if (byte >= 0x20 && byte < 0x7F) {
            json += text[i];
        } else {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        }
        ++i;
    }
    return json + "\"";
}

} // namespace ekzip::cli
