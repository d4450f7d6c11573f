#include <cstdio>

int main() {
    std::fputs("acrtool: not built yet\n", stderr);
    return 2;
}
