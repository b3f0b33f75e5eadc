#include "board/store.h"

#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "citadelskyguard-board: not written yet\n");
  return 1;
}
