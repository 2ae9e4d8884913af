#include <cstdio>

int main(int argc, char* argv[])
{
    std::fprintf(stderr, "usage: flipvane-cli COMMAND ...\n");
    return 2;
}
