/*
 * Sets up and tears down an engine object and gives access to its archive path, mode, error count
 * and file list. Both constructors also allocate the extension, which the engine owns through a
 * plain pointer.
 */
#include <ekzip/engine/ekzip_engine.h>

#include "engine/engine_extension.h"
#include <ekzip/framework/exceptions.h>

#include <new>

namespace {

ekzip::EngineExtension* NewExtension() {
    // The nothrow form lets a failed allocation surface as the framework's memory exception
    // instead of std::bad_alloc.
    auto* extension = new (std::nothrow) ekzip::EngineExtension;
    if (!extension)
        AfxThrowMemoryException();
    return extension;
}

} // namespace

CekZipEngine::CekZipEngine(int mode) : Mode(mode), Errors(0), extension_(NewExtension()) {}

CekZipEngine::CekZipEngine(CString zip_file, int mode)
    : ZipFile(zip_file), Mode(mode), Errors(0), extension_(NewExtension()) {}

// The fields go in reverse order of declaration: CommonPath, ZipFile, then
// FileList. Nothing on disk is touched.
CekZipEngine::~CekZipEngine() {
    delete extension_;
}

void CekZipEngine::SetZipFile(CString zip_file) {
    ZipFile = zip_file;
}

void CekZipEngine::SetMode(int mode) {
    Mode = mode;
}

int CekZipEngine::GetMode() const {
    return Mode;
}

int CekZipEngine::GetErrors() const {
    return Errors;
}

// Hands out the engine's own list, so a caller's changes take effect directly.
CStringList& CekZipEngine::GetFileList() {
    return FileList;
}

int CekZipEngine::GetFilesCount() const {
    return static_cast<int>(FileList.GetCount());
}
