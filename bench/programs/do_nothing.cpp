// Does nothing. Built and linked like the programs, it is the floor their start-up
// time and memory are measured against.
int main() {}
