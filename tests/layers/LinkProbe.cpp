// Links nothing of its own: the shared libraries it needs are those its layers
// bring onto the link line.
int main() { return 0; }
