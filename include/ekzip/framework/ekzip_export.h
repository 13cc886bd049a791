// Linkage of the library's public surface. Everything not marked EKZIP_API is
// hidden: the build compiles with hidden visibility by default.
#pragma once

#if defined(_WIN32)
#if defined(EKZIP_STATIC)
#define EKZIP_API
#elif defined(EKZIP_BUILDING_LIBRARY)
#define EKZIP_API __declspec(dllexport)
#else
#define EKZIP_API __declspec(dllimport)
#endif
// The Windows headers rename DeleteFile to its narrow form wherever they are
// seen; renaming it here too gives every translation unit, and the exported
// symbol of CekZipEngine::DeleteFile, the same name, DeleteFileA.
#if !defined(DeleteFile)
#define DeleteFile DeleteFileA
#endif
#else
#define EKZIP_API __attribute__((visibility("default")))
#endif
