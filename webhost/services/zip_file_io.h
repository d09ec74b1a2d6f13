#pragma once
// The file layer under minizip: reads through one read-ahead buffer with
// pread, so that minizip's many small reads and seeks (headers, extra
// fields, a directory entry declaring more than the file holds) cost no
// system call each, and only regular files are opened.
#include <minizip/ioapi.h>

namespace services {

// Functions for unzOpen2_64; the file name is a UTF-8 path.
zlib_filefunc64_def BufferedZipFileIo();

}  // namespace services
