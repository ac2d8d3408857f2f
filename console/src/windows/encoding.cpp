#include "encoding.h"

namespace console::encoding {

// Console cells and key events carry Unicode: there is nothing to choose.
TerminalEncoding FromEnvironment() { return {}; }

}  // namespace console::encoding
