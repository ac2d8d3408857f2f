/*
 * Holds the texts that main passes to console::AnswerStandardOption when there is exactly one
 * argument; if that call yields a status, main returns it before the console is started.
 */
#include "standard_options.h"

namespace pervolt {

const console::ProgramTexts kStandardTexts{
    "pervolt",
    "Usage: {name} FILENAME\n"
    "Renames the ANSI screen file FILENAME to the news file name (TALVORN and three\n"
    "0xFF bytes) in the current directory. It never replaces a file and never reads\n"
    "or changes the file's content.\n"
    "\n"
    "  {name} FILENAME    install FILENAME as the news file\n"
    "  {name} --help      this text\n"
    "  {name} --version   the version\n"
    "\n"
    "A file named --help or --version is given as ./--help or ./--version.\n"
    "See orvane-pervolt(1).\n",
};

}  // namespace pervolt
