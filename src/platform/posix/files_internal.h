// platform/posix/files_internal.h -- helpers shared by the POSIX file
// system (files_posix.cpp) and the safe writer (save_posix.cpp).
#pragma once
#include <string>

namespace mox {

// The directory part of a path ("." when it has none, "/" for the root).
std::string dir_part(const std::string& path);
// The user.* extended attributes of an open file, as one block (see
// read_extended_attributes), and the setting of such a block on one.
std::string xattr_block_of(int fd);
void apply_xattr_block(int fd, const std::string& block);

} // namespace mox
