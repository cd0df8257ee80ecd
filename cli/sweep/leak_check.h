#pragma once
// The leak check of a build with LeakSanitizer (the sanitizer build of the
// tests), which quilar-sweep's end by _exit would skip: called just before.
// What the netCDF library and its HDF5 keep of a file whose writing failed is
// theirs and not reported. In any other build it does nothing.

namespace quilar::sweep {

void CheckLeaks();

}  // namespace quilar::sweep
