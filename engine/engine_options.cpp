// The engine's opt-in choices: entry names relative to a base folder, the
// filter of the entries Unzip restores, the threads, where Zip writes, the
// compression and the previous archive.
#include "engine/engine_extension.h"
#include "format/deflater.h"
#include "packing/match_criteria.h"
#include "platform/characters.h"
#include "platform/platform.h"

#include <algorithm>

namespace ekzip {

namespace {

constexpr std::string_view kSeparators = "\\/";

// Whether path lies below folder: folder's text, then a separator (or
// folder ends in one itself, as a root does). A separator is a character of
// its own, never a trail byte.
bool LiesBelow(const std::string& path, const std::string& folder) {
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return folder.empty() || platform::EndsWithOneOf(folder, kSeparators) ||
           platform::FindFirstOf(path, kSeparators, folder.size()) == folder.size();
}

std::string WithBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

} // namespace

void SetEntryBaseFolder(CekZipEngine& engine, const char* base_folder) {
    EngineExtension& extension = EngineAccess::Of(engine);
    if (base_folder)
        extension.entry_base_folder = base_folder;
    else
        extension.entry_base_folder.reset();
}

void SetEntryFilter(CekZipEngine& engine, EntryFilter filter) {
    EngineAccess::Of(engine).entry_filter = std::move(filter);
}

void SetThreadCount(CekZipEngine& engine, unsigned threads) {
    EngineAccess::Of(engine).threads = threads == 0 ? DefaultThreadCount() : threads;
}

void SetArchiveOutput(CekZipEngine& engine, ArchiveOutput output) {
    EngineAccess::Of(engine).archive_output = std::move(output);
}

bool SetCompression(CekZipEngine& engine, Codec codec, int level) {
    const format::Codec chosen =
        codec == Codec::kLibdeflate ? format::Codec::kLibdeflate : format::Codec::kZlib;
    if (level < 0 || level > 9 || !format::IsCodecBuilt(chosen))
        return false;
    EngineAccess::Of(engine).compression = {chosen, level};
    return true;
}

void SetPreviousArchive(CekZipEngine& engine, const char* path) {
    EngineExtension& extension = EngineAccess::Of(engine);
    if (path)
        extension.previous_archive = path;
    else
        extension.previous_archive.reset();
}

unsigned DefaultThreadCount() {
    return platform::UsableProcessorCount();
}

bool MatchesEntryName(const char* entry_name, const char* typed) {
    std::string name = WithBackslashes(entry_name ? entry_name : "");
    std::string pattern = WithBackslashes(typed ? typed : "");
    CString name_text(name.c_str());
    if (name_text.CompareNoCase(pattern.c_str()) == 0)
        return true;
    return packing::MatchName(name_text, CString(pattern.c_str()));
}

namespace engine {

std::string NamingFolder(const EngineExtension& extension, const CString& path,
                         const CString& common_path) {
    if (!extension.entry_base_folder)
        return common_path.str();
    const std::string& base = *extension.entry_base_folder;
    return LiesBelow(path.str(), base) ? base : std::string();
}

bool IsEntryWanted(const EngineExtension& extension, const std::string& entry_base,
                   const std::string& output_path) {
    return !extension.entry_filter ||
           extension.entry_filter(entry_base.c_str(), output_path.c_str());
}

} // namespace engine

} // namespace ekzip
