// Linked with one layer whole and only the layers below it: a call that goes up a layer has no
// definition here, and the build fails.
int main() { return 0; }
