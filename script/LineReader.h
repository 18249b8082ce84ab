#pragma once

#include <iosfwd>
#include <string>

namespace ORVEX::script {

class Console;

// Where the shell gets its lines from.
class LineReader {
  public:
    virtual ~LineReader();
    // Shows `prompt` and reads one line without its line end into `line`. Returns false at
    // end of input or on a read error.
    virtual bool readLine(const std::string& prompt, std::string& line) = 0;
};

// Plain lines from a Console, the prompt written to a stream: the reader for piped input,
// whose output is then exactly the shell's text. Lines are read whole, whatever length.
class ConsoleLineReader : public LineReader {
  public:
    ConsoleLineReader(Console& console, std::ostream& out) : console_(console), out_(out) {}
    bool readLine(const std::string& prompt, std::string& line) override;

  private:
    Console& console_;
    std::ostream& out_;
};

}  // namespace ORVEX::script
