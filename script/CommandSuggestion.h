#pragma once

#include <string>

#include "script/api/CommandInfo.h"

namespace ORVEX::script {

// For a command word that nothing runs: the known command the author most likely meant, or
// the empty text when none is close. Known are the keywords of the language and the
// commands of `libraryCommands` (may be null). With case ignored, closest is a command that
// is the word with a prefix ("orvex::add_robot" for "add_robot"); then one whose part after
// its last "::" is the word's own ("print" for "orvex::print"); then one a few edits away (a
// letter missing, added, changed, or two swapped: one edit for words of up to four
// letters, two up to eleven, three beyond; words of one or two letters must match), where
// for a word with the command's own prefix only the part after it counts, by its length.
// Of equally close commands the keyword comes first, then the library's in their order.
std::string closestCommand(const std::string& word, const CommandInfoList* libraryCommands);

}  // namespace ORVEX::script
