// The floor of starting a C++ program here: it links nothing of its own.
int main() { return 0; }
