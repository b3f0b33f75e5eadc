#include "tools/artgen/contact_sheet.h"

namespace artgen {

bool WriteContactSheet(const ResourceSet& set, const std::string& folder) { return !set.pictures().empty() && !folder.empty(); }

}  // namespace artgen
