#include "packing/piece_writer.h"

#include "format/entry.h"

namespace ekzip::packing {

uint32_t ReadPiece(CFile& source, unsigned char* into, uint32_t count) {
    // A short read is taken as the end only when the next one brings nothing,
    // so a source that delivers in parts still fills the piece.
    uint32_t done = 0;
    while (done < count) {
        UINT got = source.Read(into + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int EncodePiece(format::Deflater& deflater, const unsigned char* input, uint32_t length,
                const std::string& name, unsigned char* out, uint32_t out_capacity,
                EncodedPiece& piece) {
    uint32_t produced = out_capacity;
    int result = deflater.Compress(out, produced, input, length);
    piece.payload = out;
    if (result == Z_BUF_ERROR)
        return EncodePieceAlone(deflater, input, length, name, piece);
    if (result != Z_OK)
        return result;
    piece.payload_size = produced;
    piece.header = format::FormatEntryHeader(name, length, produced);
    return Z_OK;
}

int EncodePieceAlone(format::Deflater& deflater, const unsigned char* input, uint32_t length,
                     const std::string& name, EncodedPiece& piece) {
    piece.spill.resize(compressBound(length));
    uint32_t produced = static_cast<uint32_t>(piece.spill.size());
    int result = deflater.Compress(piece.spill.data(), produced, input, length);
    if (result != Z_OK)
        return result;
    piece.payload = piece.spill.data();
    piece.payload_size = produced;
    piece.header = format::FormatEntryHeader(name, length, produced);
    return Z_OK;
}

EncodedPiece EmptyPiece(const std::string& name) {
    EncodedPiece piece;
    piece.header = format::FormatEntryHeader(name, 0, 0);
    return piece;
}

void WritePiece(BufferedOutput& archive, const EncodedPiece& piece) {
    archive.Write(piece.header.data(), piece.header.size());
    if (piece.payload_size > 0)
        archive.Write(piece.payload, piece.payload_size);
}

} // namespace ekzip::packing
