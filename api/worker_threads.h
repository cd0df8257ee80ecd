#pragma once
// The threads of an ensemble: how many, and a piece of work done on each of
// them with what it throws handed to the caller.

#include <exception>
#include <functional>

namespace quilar::detail {

// `asked`, or for 0 the cores this process may run on (its CPU affinity).
unsigned ThreadCount(unsigned asked);

// Calls work(i) for i = 0 .. count-1, each in a thread of its own (work(0) in
// the caller's), and returns once all have returned. The first exception any
// of them threw, or that starting a thread threw, is thrown on from here once
// every thread has been joined; `stop` is called at once when one throws, so
// that the others can end early.
void RunInThreads(unsigned count, const std::function<void(unsigned)>& work,
                  const std::function<void()>& stop);

}  // namespace quilar::detail
