#include "packing/archive_replacement.h"

#include "platform/platform.h"

namespace platform = ekzip::platform;

namespace ekzip::packing {

namespace {

// The archive's bytes handed to an output as they are written; the format
// never asks to read or seek back.
class OutputFile : public CFile {
public:
    OutputFile(const ArchiveSink& output, const CString& archive_path)
        : output_(output), archive_path_(archive_path) {}

    void Write(const void* buffer, UINT count) override {
        if (count == 0)
            return;
        if (!output_(buffer, count))
            AfxThrowFileException(CFileException::hardIO, 0, archive_path_.GetString());
        written_ += count;
    }
    UINT Read(void*, UINT) override { return 0; }
    ULONGLONG Seek(LONGLONG, UINT) override {
        AfxThrowFileException(CFileException::badSeek, 0, archive_path_.GetString());
    }
    ULONGLONG GetPosition() const override { return written_; }
    ULONGLONG GetLength() const override { return written_; }
    void Close() override {}
    void Abort() override {}

private:
    const ArchiveSink& output_;
    CString archive_path_;
    ULONGLONG written_ = 0;
};

} // namespace

ArchiveReplacement::ArchiveReplacement(const CString& archive_path, const ArchiveSink& output)
    : archive_path_(archive_path) {
    if (output)
        file_ = std::make_unique<OutputFile>(output, archive_path_);
    else
        CreateReplacement();
}

ArchiveReplacement::ArchiveReplacement(const CString& archive_path) : archive_path_(archive_path) {
    CreateReplacement();
}

void ArchiveReplacement::CreateReplacement() {
    platform::FileError error;
    // An archive that cannot be written is refused before any work, as when
    // it was written in place: a read-only archive stays read-only.
    if (!platform::CheckReplaceable(archive_path_.str(), error))
        Fail(error.cause, error.os_error);
    // Recorded for an interrupted run to remove from the moment it exists.
    platform::FileHandle handle =
        platform::CreateReplacement(archive_path_.str(), replacement_path_, pending_, error);
    if (handle == platform::kNoFile)
        Fail(error.cause, error.os_error);
    try {
        file_ = std::make_unique<CFile>(handle, archive_path_.GetString());
    } catch (...) {
        platform::CloseFile(handle);
        platform::RemoveFile(replacement_path_);
        pending_.Forget();
        throw;
    }
}

ArchiveReplacement::~ArchiveReplacement() {
    if (committed_ || replacement_path_.empty())
        return;
    if (file_)
        file_->Abort();
    platform::RemoveFile(replacement_path_);
    pending_.Forget();
}

void ArchiveReplacement::Commit(bool sync) {
    file_->Close();
    if (replacement_path_.empty())
        return; // an output: every byte was handed over as it was written
    platform::FileError error;
    if (!platform::RenameReplacing(replacement_path_, archive_path_.str(), sync, error))
        Fail(error.cause, error.os_error);
    committed_ = true;
    pending_.Forget();
}

void ArchiveReplacement::Fail(int cause, long os_error) {
    if (!replacement_path_.empty()) {
        if (file_)
            file_->Abort();
        platform::RemoveFile(replacement_path_);
        pending_.Forget();
        replacement_path_.clear();
    }
    AfxThrowFileException(cause, os_error, archive_path_.GetString());
}

} // namespace ekzip::packing
