// Placeholder main job until the host program exists.
#include <cstdio>
int main(int argc, char** argv) {
    std::printf("%s\n", argc > 1 ? argv[1] : "no output");
    return 0;
}
