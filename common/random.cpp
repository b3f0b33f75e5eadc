/*
 * Forwards srand and rand to one stream that callers share.
 */
#include "common/random.h"

#include "common/random_stream.h"

namespace csg {
namespace {
CRandomStream g_stream;
}

void srand(uint32_t seed) { g_stream.Seed(seed); }

int rand() { return g_stream.Next(); }

}  // namespace csg
