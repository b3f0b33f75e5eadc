// PNG views of the generated pictures for people to look at: every picture labelled on one sheet,
// screen-sized mock-ups of the battlefield and the menu, and the sounds as WAVE files.
#pragma once

#include <string>

#include "tools/artgen/resource_set.h"

namespace artgen {

bool WriteContactSheet(const ResourceSet& set, const std::string& folder);

}  // namespace artgen
