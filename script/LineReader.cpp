/*
 * Flushes the prompt before the read blocks, so it is visible while the Console waits.
 */
#include "script/LineReader.h"

#include <ostream>

#include "script/Console.h"

namespace ORVEX::script {

LineReader::~LineReader() = default;

bool ConsoleLineReader::readLine(const std::string& prompt, std::string& line) {
    out_ << prompt << std::flush;
    return console_.readLine(line);
}

}  // namespace ORVEX::script
