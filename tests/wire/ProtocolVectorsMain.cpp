// Writes the protocol vectors file to standard output:
//   build/bin/protocol_vectors > docs/protocol-vectors.json

#include <iostream>

#include "tests/wire/ProtocolVectors.h"

int main() {
    std::cout << ORVEX::wire::vectors::vectorsFile();
    return 0;
}
