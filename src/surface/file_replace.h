// Replacing a file's whole content so that no failure leaves it half written:
// the bytes go to a new file beside it that is renamed over it only once all
// of them are on disk. The replaced file keeps its owner, group, mode
// (setgid included) and extended attributes. Where replacing cannot keep
// them, or the folder refuses new files, the file is overwritten in place,
// and a failed overwrite puts the old bytes back.
#pragma once

#include <cstddef>

// 1 when path now holds exactly these bytes; 0 otherwise, with the file's complete old content
// kept, and *error_number set to the errno that explains it.
int replace_file(const char* path, const char* bytes, size_t size, int* error_number);
