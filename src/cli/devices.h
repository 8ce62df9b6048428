// viradav devices: the catalogue as a table (kind, name, size, modes, default Vpp) or as
// JSON. Pure: text out.
#pragma once

#include <string>

namespace viradav {

std::string DevicesText();
std::string DevicesJson();

}  // namespace viradav
