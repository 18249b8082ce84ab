#include "script/api/CommandLibrary.h"

namespace ORVEX::script {

// Out of line so that the type information of the interface is emitted in one place.
CommandLibrary::~CommandLibrary() = default;

}  // namespace ORVEX::script
