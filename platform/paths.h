#pragma once
// Where the program lives and the path pieces built from it. The program
// folder always ends in exactly one "/" (for a program in "/" it is "/").
#include <string>

#include "platform/result.h"

namespace common {

// wantFile == 1: the program file's full path; otherwise the program folder.
std::string GetModulePath(int wantFile);
// The program file's name, the text after the last "/" of its full path.
std::string GetModuleName();

// The text before the last "/" of `path`, followed by "/"; a failure ("path
// has no folder: <path>") for a path without a "/". A file directly in "/"
// gives "/".
platform::Result<std::string> FolderOfPath(const std::string& path);
// The text before the last "/", with that "/" when keepSeparator != 0; the
// empty text when there is no "/".
std::string PathFolderPart(const std::string& path, int keepSeparator);
// "res://" + program file name + "/" + name.
std::string MakeResUrl(const std::string& name);

// Creates every folder along `path` and the path itself. 1 when `path` is a
// folder afterwards, else 0; a path ending in "/" gives 0 (its folders are
// still created), and so does a path longer than 255 bytes.
int CreateFolderPath(const std::string& path);
// 1 when `path` (wildcards allowed: the first match counts) is a folder; a
// path ending in "/" never matches.
int FolderExists(const std::string& path);

// For tests and tools that act on behalf of another program file.
void OverrideModulePathForTesting(const std::string& programFile);

}  // namespace common
