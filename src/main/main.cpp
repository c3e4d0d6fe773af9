// main/main.cpp -- the program's entry point.
#include "main/messages.h"

#include <cstring>

int main(int argc, char** argv) {
    using namespace mox;
    int i = 1;
    if (argc - i >= 1 && strcmp(argv[i], "-secure") == 0) { Secure_Mode = 1; i++; }
    if (argc - i >= 1 && (strcmp(argv[i], "-batch") == 0 || strcmp(argv[i], "-script") == 0))
        BATCH = argv[i][1] == 'b' ? 1 : 2;
    exit_error("Batch End with no exit");
}
