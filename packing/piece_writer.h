// The steps for one piece of a source file: read it, compress it into one
// zlib stream, frame it with its entry header, write it. Encoding depends on
// nothing but the piece's bytes and its name, so pieces may be encoded in
// any order, or side by side, and still give the same archive when they are
// written in file order.
#pragma once

#include "format/deflater.h"
#include "packing/buffered_output.h"
#include <ekzip/framework/cfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ekzip::packing {

struct EncodedPiece {
    std::string header;
    const unsigned char* payload = nullptr; // in the caller's output area or in spill
    uint32_t payload_size = 0;
    std::vector<unsigned char> spill; // a stream that outgrew the output area
};

// Reads count bytes into into; fewer only when the file ends first.
uint32_t ReadPiece(CFile& source, unsigned char* into, uint32_t count);

// Compresses length bytes at input into out, whose capacity is
// out_capacity, and frames the stream under name. A stream that does not
// fit out (short pieces that do not compress) is made again in spill, sized
// by zlib's bound for the piece, so every piece gets its entry. Returns the
// codec's result, Z_OK when piece is complete.
int EncodePiece(format::Deflater& deflater, const unsigned char* input, uint32_t length,
                const std::string& name, unsigned char* out, uint32_t out_capacity,
                EncodedPiece& piece);

// The header of an entry without data: the name, 0 and 0, no payload.
EncodedPiece EmptyPiece(const std::string& name);

// Compresses length bytes at input straight into piece.spill, sized by
// zlib's bound, and frames the stream under name: the same entry as
// EncodePiece, for a piece encoded away from the work block.
int EncodePieceAlone(format::Deflater& deflater, const unsigned char* input, uint32_t length,
                     const std::string& name, EncodedPiece& piece);

// Writes the header, then the payload. A failed write raises CFileException.
void WritePiece(BufferedOutput& archive, const EncodedPiece& piece);

} // namespace ekzip::packing
