#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/api/Object.h"
#include "script/api/StateList.h"

namespace ORVEX::script {

// A variable scope as the interpreter hands it from statement to statement: either a
// StateList that exists already (the globals, the scope given to execute), or the local
// scope of a running statement. A local scope becomes a StateList only when something needs
// one: a declaration into it, a command library it is handed to. Until then it has no
// entries of its own and sees what its enclosing scope showed when the statement started,
// so most statements run without making a scope at all.
class Scope {
  public:
    // The lists the interpreter has made for local scopes and not yet released, so that
    // it can tell them from lists made by others.
    using MadeLists = std::vector<const StateList*>;

    // An existing list; not owned.
    explicit Scope(StateList& list) : list_(&list) {}
    // A local scope seeing `view`, its list (if made) noted in `made` while it lives.
    Scope(StateList::View view, MadeLists& made) : view_(view), made_(&made) {}
    // Releases the entries of a made local list (never throws; see release).
    ~Scope() {
        if (own_) {
            forget();
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Whether this is a local scope whose list has been made.
    bool made() const { return own_.has_value(); }
    // What a statement starting in this scope now sees of it.
    StateList::View view() { return list_ != nullptr ? list_->view() : view_; }
    // The scope as a StateList, made now for a local scope that has none yet.
    StateList& list() {
        if (list_ == nullptr) {
            list_ = &own_.emplace(view_);
            made_->push_back(list_);
        }
        return *list_;
    }

    // StateList::lookup and StateList::assign on this scope.
    bool lookup(const std::string& name, Object& out) {
        return StateList::lookup(view(), name, out);
    }
    void assign(const std::string& name, const Object& value) {
        StateList::assign(view(), name, value);
    }

    // Ends a local scope: StateList::clearKeeping(value) on its list if one was made.
    // Returns whether the list held entries, which are gone now. Throws as clearKeeping.
    bool release(Object& value) { return own_ ? releaseList(value) : false; }

  private:
    bool releaseList(Object& value);
    // Forgets the made list in made_.
    void forget();

    StateList* list_ = nullptr;
    StateList::View view_;
    std::optional<StateList> own_;
    MadeLists* made_ = nullptr;
};

}  // namespace ORVEX::script
