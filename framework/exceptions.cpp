/*
 * Throws the framework's exceptions by pointer, so a handler catches a pointer and disposes of it
 * with Delete.
 */
#include <ekzip/framework/exceptions.h>

#include <new>

namespace {

// Thrown when memory is short, so throwing it must not allocate.
CMemoryException shared_memory_exception;

} // namespace

void CException::Delete() {
    // Objects made with new may have auto_delete_ set; shared_memory_exception has static storage
    // and must not be deleted.
    if (auto_delete_)
        delete this;
}

CFileException::CFileException(int cause, long os_error, const char* file_name)
    : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name) {}

CArchiveException::CArchiveException(int cause, const char* file_name)
    : m_cause(cause), m_strFileName(file_name) {}

void AfxThrowMemoryException() {
    throw &shared_memory_exception;
}

void AfxThrowFileException(int cause, long os_error, const char* file_name) {
    // Nothrow new returns null when the object's memory cannot be had, and the memory exception
    // then takes the place of the file error.
    CFileException* error = new (std::nothrow) CFileException(cause, os_error, file_name);
    if (!error)
        AfxThrowMemoryException();
    throw error;
}

void AfxThrowArchiveException(int cause, const char* file_name) {
    CArchiveException* error = new (std::nothrow) CArchiveException(cause, file_name);
    if (!error)
        AfxThrowMemoryException();
    throw error;
}
