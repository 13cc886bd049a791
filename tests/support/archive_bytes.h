// Builds archive bytes by hand, entry by entry, with the format's header
// rule and zlib itself, so that reader tests need no writer and hostile
// archives can say whatever they like.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ekzip::testing {

// data as one zlib stream at level, zlib's default unless given.
std::string Deflate(const std::string& data, int level = -1);

// One entry: the header for name and data's length, then data deflated.
// An empty data gives the header "name\n0\n0\n" alone.
std::string EntryBytes(const std::string& name, const std::string& data);

// One entry of data as a stream of stored blocks (level 0), which the
// writer never makes and every reader inflates.
std::string StoredEntryBytes(const std::string& name, const std::string& data);

// One entry whose numbers and payload are given as they are, for damaged
// and hostile archives.
std::string RawEntryBytes(const std::string& name, const std::string& length,
                          const std::string& compressed_length, const std::string& payload);

// A file stored in chunks of piece bytes, under "%s##%d##" names.
std::string ChunkedEntryBytes(const std::string& name, const std::string& data, size_t piece);

} // namespace ekzip::testing
