/*
 * Stores and loads numbers, counts and text through a CFile in a little-endian layout that is the
 * same on any host. Typed values pass through Write or ReadExact, so the check of the archive's
 * direction and the check for missing bytes are each made in one place. No field is tagged with
 * its type, so loading must follow the order of storing. Counts and text lengths start in a short
 * field, whose all-ones value announces a wider one.
 */
#include <ekzip/framework/carchive.h>

#include <ekzip/framework/cfile.h>

#include <algorithm>

namespace {

// Shifts pick the bytes by weight, not by their place in memory: the uint16_t 0x1234 is written as
// 0x34, 0x12.
template <class Number> void StoreLittleEndian(CArchive& ar, Number value) {
    BYTE bytes[sizeof(Number)];
    for (size_t i = 0; i < sizeof(Number); ++i)
        bytes[i] = static_cast<BYTE>(static_cast<unsigned long long>(value) >> (8 * i));
    ar.Write(bytes, sizeof bytes);
}

template <class Number> Number LoadLittleEndian(CArchive& ar) {
    BYTE bytes[sizeof(Number)];
    ar.ReadExact(bytes, sizeof bytes);
    unsigned long long value = 0;
    // Each byte is widened before the shift, as a plain BYTE would become an int, too narrow for
    // the shifts of a 64-bit value.
    for (size_t i = 0; i < sizeof(Number); ++i)
        value |= static_cast<unsigned long long>(bytes[i]) << (8 * i);
    return static_cast<Number>(value);
}

} // namespace

CArchive::CArchive(CFile* file, UINT mode) : file_(file), mode_(mode) {}

CArchive::~CArchive() = default;

void CArchive::Write(const void* data, UINT count) {
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, file_->GetFilePath());
    file_->Write(data, count);
}

UINT CArchive::Read(void* data, UINT count) {
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, file_->GetFilePath());
    return file_->Read(data, count);
}

// CFile::Read and CMemFile::Read come back short only at the end of the data, so any shortfall is
// raised as endOfFile.
void CArchive::ReadExact(void* data, UINT count) {
    if (Read(data, count) != count)
        AfxThrowArchiveException(CArchiveException::endOfFile, file_->GetFilePath());
}

// 65534 still takes 2 bytes. 65535 would read as the marker, so it takes the marker and 32 bits, 6
// bytes in all; from 0xFFFFFFFF on, a count takes 2 + 4 + 8 = 14.
void CArchive::WriteCount(unsigned long long count) {
    if (count < 0xFFFF) {
        StoreLittleEndian<uint16_t>(*this, static_cast<uint16_t>(count));
        return;
    }
    StoreLittleEndian<uint16_t>(*this, 0xFFFF);
    if (count < 0xFFFFFFFF) {
        StoreLittleEndian<uint32_t>(*this, static_cast<uint32_t>(count));
        return;
    }
    StoreLittleEndian<uint32_t>(*this, 0xFFFFFFFF);
    StoreLittleEndian<uint64_t>(*this, count);
}

unsigned long long CArchive::ReadCount() {
    uint16_t short_count = LoadLittleEndian<uint16_t>(*this);
    if (short_count != 0xFFFF)
        return short_count;
    uint32_t long_count = LoadLittleEndian<uint32_t>(*this);
    if (long_count != 0xFFFFFFFF)
        return long_count;
    return LoadLittleEndian<uint64_t>(*this);
}

// Text lengths: one byte below 0xFF, else 0xFF and 16 bits below 0xFFFF,
// else also 0xFFFF and 32 bits.
CArchive& CArchive::operator<<(const CString& text) {
    size_t length = text.str().size();
    if (length < 0xFF) {
        StoreLittleEndian<uint8_t>(*this, static_cast<uint8_t>(length));
    } else {
        // A length of 300 is stored as 0xFF, 0x2C, 0x01.
        StoreLittleEndian<uint8_t>(*this, 0xFF);
        if (length < 0xFFFF) {
            StoreLittleEndian<uint16_t>(*this, static_cast<uint16_t>(length));
        } else {
            StoreLittleEndian<uint16_t>(*this, 0xFFFF);
            StoreLittleEndian<uint32_t>(*this, static_cast<uint32_t>(length));
        }
    }
    Write(text.str().data(), static_cast<UINT>(length));
    return *this;
}

CArchive& CArchive::operator>>(CString& text) {
    uint32_t length = LoadLittleEndian<uint8_t>(*this);
    if (length == 0xFF) {
        length = LoadLittleEndian<uint16_t>(*this);
        if (length == 0xFFFF)
            length = LoadLittleEndian<uint32_t>(*this);
    }
    // The length comes from the file: read in pieces, so memory grows only
    // with the bytes that are really there.
    constexpr uint32_t kPiece = 64 * 1024;
    std::string loaded;
    while (loaded.size() < length) {
        // A length of 150000 is read as 65536, 65536 and 18928 bytes; a false length raises at the
        // first piece the file cannot fill.
        size_t piece = std::min<size_t>(kPiece, length - loaded.size());
        size_t at = loaded.size();
        loaded.resize(at + piece);
        ReadExact(loaded.data() + at, static_cast<UINT>(piece));
    }
    // Assigned only once everything has arrived, so a load that raises leaves the caller's text as
    // it was.
    text = CString(loaded);
    return *this;
}
