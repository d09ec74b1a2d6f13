#pragma once
// The Windows READONLY attribute on this platform: a regular file without
// any write permission bit. Such a file is not replaced by extraction, copy
// or move, and not deleted by the delete methods, also when running as root
// (who could write it anyway).
#include <sys/stat.h>

namespace services {

inline bool IsReadOnlyFile(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

}  // namespace services
