// The floor of a program whose files include <iostream>, as each file does
// that includes CLI11: with it the C++ runtime sets up its standard streams
// and its classic locale before main, whatever the program goes on to do.
#include <iostream>

int main() { return 0; }
