// For the benchmarks only: loaded with LD_PRELOAD, it makes fsync and fdatasync
// return at once, so that the whole-process time of a run without them shows
// how much of it the durability of the result file takes.
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
