#include "format/storable_name.h"

#include "platform/platform.h"

namespace ekzip::format {

namespace {

bool EndsWithChunkMark(const std::string& name) {
    return name.size() >= 2 && name.compare(name.size() - 2, 2, "##") == 0;
}

const char* ControlCharacterReason(const std::string& name) {
    for (char ch : name) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte == '\n')
            return "it holds a line feed";
        if (byte == '\r')
            return "it holds a carriage return";
        if (byte < 0x20 || byte == 0x7F)
            return "it holds a control character";
    }
    return nullptr;
}

} // namespace

const char* UnstorableNameReason(const std::string& entry_name, const std::string& listed_path,
                                 NameFormat format) {
    if (const char* reason = ControlCharacterReason(entry_name))
        return reason;
    // Any name ending in "##" reads back as a chunk, "notes##" as well as
    // "report##1##".
    if (format == NameFormat::kChunked && EndsWithChunkMark(entry_name))
        return "it ends in \"##\", the mark of a chunk";
    // Readers take a second character ':' for a drive and drop it with the
    // letter before it ("E: notes" would come back as " notes").
    const size_t stored = entry_name.find_first_not_of('\\');
    if (stored != std::string::npos && entry_name.size() - stored >= 2 &&
        entry_name[stored + 1] == ':')
        return "it begins like a drive (a character and a colon), which would be dropped";
    // The entry name is the end of the listed path, with the system's
    // separators turned into backslashes: a backslash there that the path
    // already held is part of a file or folder name.
    if (platform::kPathSeparator != '\\' && entry_name.size() <= listed_path.size() &&
        listed_path.find('\\', listed_path.size() - entry_name.size()) != std::string::npos)
        return "it holds a backslash, which would come back as a folder";
    return nullptr;
}

const char* UnstorableChunkedNameReason(const std::string& entry_name) {
    if (entry_name.find("##") != std::string::npos)
        return "it holds \"##\", which a file stored in chunks cannot";
    // Its chunks' names would hold "###": the base would end one '#' early.
    if (!entry_name.empty() && entry_name.back() == '#')
        return "it ends in \"#\", which a file stored in chunks cannot";
    return nullptr;
}

} // namespace ekzip::format
