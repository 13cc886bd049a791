// EkZip's public interface: everything a host uses.
#pragma once

#include "engine/ekzip_engine.h"
#include "engine/pending_archive.h"
#include "format/verify.h"
#include "format/zip_file_attribute.h"
#include "framework/carchive.h"
#include "framework/cfile.h"
#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/events.h"
#include "framework/exceptions.h"
#include "framework/module_state.h"
#include "framework/ui.h"
#include "framework/wait_cursor.h"
#include "host/cek_string.h"
#include "host/exports.h"
#include "host/hard_close.h"
