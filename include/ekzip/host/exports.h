// The flat exports: project archives, the open-file dialog, the Yes/No box
// and the trim-right routine, with plain unmangled names.
#pragma once

#include "../framework/ekzip_export.h"
#include "cek_string.h"

extern "C" {

// Packs a project folder: type 1 a project archive, type 2 a folder archive.
EKZIP_API int ekzipengine_ezp_szp(CekString zip_file, CekString project_folder, CStrList names,
                                  int name_count, int recurse, int type);
// Unpacks an archive into a folder and deletes the archive when all went well.
EKZIP_API void ekzipengine_unezp_unszp(CekString zip_file, CekString target, int type);
// Deletes from the project folder every file that the two archives list.
EKZIP_API void ekzipengine_delete_zipfiles(CekString zip_file, const char* project_folder,
                                           const char* szp_base_name);

// Text returned by these is a new array that the caller frees with delete[].
EKZIP_API char* ekzipengine_file_opendg(CekString initial_folder, CekString default_extension);
EKZIP_API int ekzipengine_msgbx(CekString question);
EKZIP_API char* ekzipengine_trimright(CekString text, CekString characters);
}
