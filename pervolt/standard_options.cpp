#include "standard_options.h"

namespace pervolt {

const console::ProgramTexts kStandardTexts{
    "pervolt",
    "Usage: {name} FILENAME\n"
    "Renames the ANSI screen file FILENAME to the news file name (TALVORN and one\n"
    "0xFF byte, the name DOS stores) in the current directory. It never replaces a\n"
    "file and never reads or changes the file's content.\n"
    "\n"
    "  {name} FILENAME    install FILENAME as the news file\n"
    "  {name} --help      this text\n"
    "  {name} --version   the version\n"
    "\n"
    "ORVANE_DOS_NAMES=bytes or utf-8: how the DOS layer spells the 0xFF byte.\n"
    "A file named --help or --version is given as ./--help or ./--version.\n"
    "See orvane-pervolt(1).\n",
};

}  // namespace pervolt
