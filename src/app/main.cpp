// viradav: the control program of the OMNIBRENNER EPROM programmer.
int main() { return 0; }
