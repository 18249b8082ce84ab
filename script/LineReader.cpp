#include "script/LineReader.h"

#include <ostream>

#include "script/Console.h"

namespace vesk::interp {

LineReader::~LineReader() = default;

bool ConsoleLineReader::readLine(const std::string& prompt, std::string& line) {
    out_ << prompt << std::flush;
    return console_.readLine(line);
}

}  // namespace vesk::interp
