/*
 * Keeps a file's contents in one heap block that writing enlarges. length_ is where the data ends,
 * capacity_ is the size of the block, and position_ may lie beyond both after a seek.
 */
#include <ekzip/framework/cfile.h>

#include <cstdlib>
#include <cstring>
#include <limits>

CMemFile::CMemFile(UINT grow_bytes) : grow_bytes_(grow_bytes) {}

CMemFile::~CMemFile() {
    std::free(buffer_);
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // This also keeps the subtraction below from wrapping when the position is past the end.
    if (position_ >= length_ || count == 0)
        return 0;
    size_t available = length_ - position_;
    size_t taken = count < available ? count : available;
    std::memcpy(buffer, buffer_ + position_, taken);
    position_ += taken;
    return static_cast<UINT>(taken);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0)
        return;
    if (count > std::numeric_limits<size_t>::max() - position_)
        AfxThrowMemoryException();
    size_t end = position_ + count;
    Grow(end);
    std::memcpy(buffer_ + position_, buffer, count);
    position_ = end;
    if (end > length_)
        length_ = end;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    long long base = from == current ? static_cast<long long>(position_)
                     : from == end   ? static_cast<long long>(length_)
                                     : 0;
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && offset > std::numeric_limits<long long>::max() - base))
        AfxThrowFileException(CFileException::badSeek);
    // Seeking past the end allocates nothing; the next Write that has bytes makes the room.
    position_ = static_cast<size_t>(base + offset);
    return position_;
}

void CMemFile::Close() {
    std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = length_ = position_ = 0;
}

// The caller now owns the block, which must be released with free. The length is forgotten here,
// so it has to be asked for beforehand.
BYTE* CMemFile::Detach() {
    BYTE* detached = buffer_;
    buffer_ = nullptr;
    capacity_ = length_ = position_ = 0;
    return detached;
}

// Grows in whole steps of grow_bytes_. New room is zero-filled, so a write
// after a seek past the end leaves zeros in the gap, never stale memory.
void CMemFile::Grow(size_t needed) {
    if (needed <= capacity_)
        return;
    if (grow_bytes_ == 0)
        AfxThrowMemoryException();
    // With steps of 1024, a need of 2500 gives 2 + 1 = 3 steps, or 3072 bytes.
    size_t steps = needed / grow_bytes_ + (needed % grow_bytes_ != 0);
    if (steps > std::numeric_limits<size_t>::max() / grow_bytes_)
        AfxThrowMemoryException();
    size_t capacity = steps * grow_bytes_;
    // A realloc that fails leaves the old block valid, so buffer_ changes only after success.
    BYTE* grown = static_cast<BYTE*>(std::realloc(buffer_, capacity));
    if (!grown)
        AfxThrowMemoryException();
    std::memset(grown + capacity_, 0, capacity - capacity_);
    buffer_ = grown;
    capacity_ = capacity;
}
