#include <cstdio>
#include <new>

#include "run/run_driver.h"

int main(int argc, char** argv) {
  try {
    return quilar::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quilar: out of memory\n", stderr);
    return 1;
  }
}
