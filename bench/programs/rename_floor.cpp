// The converter's floor: the one rename it exists to make, the file named by its
// one argument to the news file's stored name, never replacing one, and nothing
// else (no console, no check, no message). Plain C calls, built and linked like
// the programs; the converter's whole run is measured against it.
#include <fcntl.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    return renameat2(AT_FDCWD, argv[1], AT_FDCWD, "TALVORN\xff", RENAME_NOREPLACE) == 0 ? 0 : 1;
}
