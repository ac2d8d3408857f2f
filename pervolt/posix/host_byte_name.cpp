#include "host_dos_name.h"

namespace pervolt {

// Names are bytes here: the DOS byte is the host's.
std::string HostByteName(std::string_view dosName) { return std::string(dosName); }

}  // namespace pervolt
