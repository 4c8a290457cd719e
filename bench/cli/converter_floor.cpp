// The floor of a program that converts one code page 936 character with
// the store's converter (the C library's here) and does nothing else.
#include "encodings/converter.h"

using namespace storeconfig;

int main() { return encodings::DecodeCodePage("\xB5\xA5") ? 0 : 1; }
