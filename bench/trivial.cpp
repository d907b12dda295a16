// A program that does nothing: what starting any process costs on this machine.
int main() { return 0; }
