#include "script/Scope.h"

#include <algorithm>

namespace ORVEX::script {

bool Scope::releaseList(Object& value) {
    const bool hadEntries = own_->size() > 0;
    forget();
    // The list stays noted as released even when clearing throws: it is empty either way.
    StateList& list = *own_;
    list_ = nullptr;
    list.clearKeeping(value);
    own_.reset();
    return hadEntries;
}

void Scope::forget() {
    // Lists are released nearly always in the reverse order of their making.
    const auto it = std::find(made_->rbegin(), made_->rend(), &*own_);
    if (it != made_->rend()) {
        made_->erase(std::next(it).base());
    }
}

}  // namespace ORVEX::script
