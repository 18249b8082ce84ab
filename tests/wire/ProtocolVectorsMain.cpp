// Writes the protocol vectors file to standard output:
//   build/bin/protocol_vectors > docs/protocol-vectors.json
// or, with --distinct, the vectors whose fields all differ (tests/python/test_description.py):
//   build/bin/protocol_vectors --distinct

#include <cstring>
#include <iostream>

#include "tests/wire/ProtocolVectors.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--distinct") == 0) {
        std::cout << ORVEX::wire::vectors::distinctVectorsFile();
        return 0;
    }
    if (argc != 1) {
        std::cerr << "usage: protocol_vectors [--distinct]\n";
        return 2;
    }
    std::cout << ORVEX::wire::vectors::vectorsFile();
    return 0;
}
