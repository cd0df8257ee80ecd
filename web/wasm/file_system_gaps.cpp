// What the C library of emscripten declares and lacks: sync_file_range, with
// which the result file's writer starts the disk on the part written so far.
// The module's file system is memory, so there is nothing to start.
#include <fcntl.h>

extern "C" int sync_file_range(int, off_t, off_t, unsigned) { return 0; }
