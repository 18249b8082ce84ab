#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/api/Object.h"

namespace ORVEX::script {

// One variable of a scope. The entry owns the payload of `object` unless `borrowed` is set
// (the storage then belongs to an entry of an enclosing scope).
struct StateEntry {
    Object object;
    bool borrowed = false;
};

// A variable scope: an ordered list of named Objects, new entries at the end.
//
// A local scope is made with the scope it runs in as its enclosing scope. It sees the
// entries the enclosing scope held at that moment, followed by its own, exactly as if they
// had been copied into it as borrowed entries, but without copying: lookups follow the
// chain of enclosing scopes and stop at the number of entries each one had when the inner
// scope was made. Entries are indexed by name, so neither making a scope nor a lookup costs
// more with more variables in view.
//
// The enclosing scope must outlive the local one and must only grow while it exists.
class StateList {
  public:
    // What a scope sees of the scopes it runs in: the entries of `list` below `limit`, then
    // what `list` sees of its own enclosing scopes. `list` is null when nothing is in view,
    // and never a list without entries, so equal views show the same entries.
    struct View {
        StateList* list = nullptr;
        size_t limit = 0;
        bool operator==(const View& other) const {
            return list == other.list && limit == other.limit;
        }
    };
    // Where a variable is in a view: the entry lookup finds (`list` null when there is none)
    // and how many visible entries have its name (0, 1, or 2 for two or more).
    struct Place {
        StateList* list = nullptr;
        uint32_t index = 0;
        int matches = 0;
    };

    StateList() = default;
    explicit StateList(StateList* enclosing);
    // A local scope that sees `view` before its own entries.
    explicit StateList(View view) : enclosing_(view.list), enclosingLimit_(view.limit) {}
    // Releases the owned payloads (clear); never throws.
    ~StateList();
    StateList(const StateList&) = delete;
    StateList& operator=(const StateList&) = delete;

    // Stores a copy of `object` (name, tag, payload pointer) at the end. Unless `borrowed`,
    // the list now owns the payload, so `object` must not be a temporary.
    void append(const Object& object, bool borrowed = false);

    // Makes `out` refer to the last visible variable called `name` (its name, tag and
    // payload); leaves `out` unchanged when there is none. Returns whether one was found.
    bool lookup(const std::string& name, Object& out);

    // Object::set(value) on every visible variable called `name`, in list order.
    void assign(const std::string& name, const Object& value);

    // Releases the payload of every own entry that is not borrowed, then removes all
    // entries (the enclosing scope is no longer visible either). Throws "Unrecognized type"
    // after releasing the rest when an entry has an invalid tag.
    void clear();

    // As clear, except that a payload `value` refers to (a statement's value read from a
    // variable of this scope) is handed to `value`, which becomes a temporary owning it.
    void clearKeeping(Object& value);

    // Writes "State List:\n", then "<tag, name>\n" for every visible entry in order.
    void printStateList(std::ostream& out) const;

    // What a local scope made in this one now would see: this list up to its present size,
    // or, while it has no entries, what it sees itself.
    View view() {
        return entries_.empty() ? View{enclosing_, enclosingLimit_} : View{this, entries_.size()};
    }
    // lookup and assign for a scope that has no entries of its own and sees `view`.
    static bool lookup(View view, const std::string& name, Object& out);
    static void assign(View view, const std::string& name, const Object& value);
    // The entry lookup would find for `name` in `view`, and how many visible entries have it.
    static Place locate(View view, const std::string& name);
    // The variable of own entry `index`, for a Place found by locate.
    Object& variableAt(uint32_t index) { return entries_[index].object; }

    // The entries of this list itself (without those of enclosing scopes), in order.
    size_t size() const { return entries_.size(); }
    const StateEntry& entry(size_t index) const { return entries_[index]; }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Index of the last own entry called `name` below `limit`, or kNone.
    uint32_t findBelow(const std::string& name, size_t limit) const;
    // A bit per class of names (length, first and last character): clear when no own entry
    // has a name of that class, so most misses are told without hashing the name.
    static unsigned nameClass(const std::string& name) {
        if (name.empty()) {
            return 0;
        }
        const unsigned first = static_cast<unsigned char>(name.front());
        const unsigned last = static_cast<unsigned char>(name.back());
        return (static_cast<unsigned>(name.size()) * 131u + first * 31u + last) & 255u;
    }
    bool mayHold(const std::string& name) const {
        const unsigned c = nameClass(name);
        return (nameClasses_[c >> 6] >> (c & 63)) & 1;
    }
    void assignBelow(const std::string& name, const Object& value, size_t limit);
    void printBelow(std::ostream& out, size_t limit) const;
    // Releases all own payloads except one equal to `kept`; returns false if a tag was bad.
    bool releaseAll(const void* kept);

    std::vector<StateEntry> entries_;
    // For each entry, the index of the previous entry with the same name, or kNone.
    std::vector<uint32_t> previousSameName_;
    // For each name, the index of its last entry. Made with the first entry: most scopes
    // never get one, and they are made and dropped for every statement.
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> lastByName_;
    uint64_t nameClasses_[4] = {0, 0, 0, 0};
    // The nearest enclosing scope that had entries when this one was made, and how many.
    StateList* enclosing_ = nullptr;
    size_t enclosingLimit_ = 0;
};

}  // namespace ORVEX::script
