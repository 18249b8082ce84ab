/*
 * Keeps the variables of a script scope in insertion order and resolves names through a chain of
 * enclosing scopes, each cut off at a recorded entry count. Appending maintains three indexes
 * beside the entries: a bit filter of name classes, the last entry of each name, and links back to
 * earlier entries of the same name. Lookup, location and assignment all search through findBelow,
 * which relies on the three agreeing. Reading walks outward from the innermost scope, while
 * assigning and printing recurse to the outermost scope first. Teardown funnels through
 * releaseAll, which frees owned payloads and resets the indexes together.
 */
#include "script/api/StateList.h"

#include <ostream>

#include "script/api/ScriptError.h"

namespace ORVEX::script {

StateList::StateList(StateList* enclosing) {
    // An enclosing scope without own entries adds nothing to the view; link past it so the
    // chain only holds scopes that contribute entries.
    size_t limit = enclosing != nullptr ? enclosing->entries_.size() : 0;
    // With 3 entries in a global scope and none in the function scope passed here, the new scope
    // links to the global one with limit 3.
    while (enclosing != nullptr && limit == 0) {
        limit = enclosing->enclosingLimit_;
        enclosing = enclosing->enclosing_;
    }
    enclosing_ = enclosing;
    enclosingLimit_ = limit;
}

StateList::~StateList() {
    releaseAll(nullptr);
}

void StateList::append(const Object& object, bool borrowed) {
    const auto index = static_cast<uint32_t>(entries_.size());
    // Object cannot be copied, so its fields are transferred one by one; the payload pointer is
    // shared, not duplicated.
    StateEntry entry;
    entry.object.name = object.name;
    entry.object.type = object.type;
    entry.object.payload = object.payload;
    entry.borrowed = borrowed;
    entries_.push_back(std::move(entry));
    const unsigned c = nameClass(object.name);
    // The upper two bits of the class pick one of four words, the lower six the bit: "x" gives
    // class 131, so word 2, bit 3.
    nameClasses_[c >> 6] |= uint64_t{1} << (c & 63);
    if (!lastByName_) {
        lastByName_ = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    }
    // For a name already present, try_emplace leaves the old index in place, so it can be saved as
    // the back link before being overwritten.
    auto [it, inserted] = lastByName_->try_emplace(object.name, index);
    previousSameName_.push_back(inserted ? kNone : it->second);
    it->second = index;
}

uint32_t StateList::findBelow(const std::string& name, size_t limit) const {
    if (!lastByName_ || !mayHold(name)) {
        return kNone;
    }
    auto it = lastByName_->find(name);
    if (it == lastByName_->end()) {
        return kNone;
    }
    uint32_t index = it->second;
    // Skips entries appended after the inner scope was made. With "x" at 1, 4 and 6 and limit 5,
    // the walk goes from 6 to 4 and returns 4.
    while (index != kNone && index >= limit) {
        index = previousSameName_[index];
    }
    return index;
}

bool StateList::lookup(const std::string& name, Object& out) {
    StateList* list = this;
    size_t limit = entries_.size();
    while (list != nullptr) {
        const uint32_t index = list->findBelow(name, limit);
        if (index != kNone) {
            out.referTo(list->entries_[index].object);
            return true;
        }
        limit = list->enclosingLimit_;
        list = list->enclosing_;
    }
    return false;
}

bool StateList::lookup(View view, const std::string& name, Object& out) {
    const Place place = locate(view, name);
    if (place.list == nullptr) {
        return false;
    }
    out.referTo(place.list->entries_[place.index].object);
    return true;
}

void StateList::assign(View view, const std::string& name, const Object& value) {
    if (view.list != nullptr) {
        view.list->assignBelow(name, value, view.limit);
    }
}

StateList::Place StateList::locate(View view, const std::string& name) {
    Place place;
    for (StateList* list = view.list; list != nullptr && place.matches < 2;) {
        uint32_t index = list->findBelow(name, view.limit);
        if (index != kNone && place.list == nullptr) {
            place.list = list;
            place.index = index;
            ++place.matches;
            // Steps to the next older entry of the same name, so a duplicate within this list is
            // counted too.
            index = list->previousSameName_[index];
        }
        if (index != kNone) {
            ++place.matches;
        }
        view = View{list->enclosing_, list->enclosingLimit_};
        list = view.list;
    }
    if (place.matches > 2) {
        place.matches = 2;
    }
    return place;
}

void StateList::assignBelow(const std::string& name, const Object& value, size_t limit) {
    if (enclosing_ != nullptr) {
        enclosing_->assignBelow(name, value, enclosingLimit_);
    }
    // Entries of one name are linked from the last to the first; gather them to assign in
    // list order. Nearly always there is just one.
    uint32_t small[8];
    std::vector<uint32_t> more;
    size_t count = 0;
    for (uint32_t index = findBelow(name, limit); index != kNone;
         index = previousSameName_[index]) {
        if (count < 8) {
            small[count] = index;
        } else {
            more.push_back(index);
        }
        ++count;
    }
    // The gathered indexes run from newest to oldest, so both loops go backwards, the overflow
    // first. For ten entries 0 to 9, `small` holds 9 to 2 and `more` holds 1 and 0; values are set
    // from 0 up to 9.
    for (auto it = more.rbegin(); it != more.rend(); ++it) {
        entries_[*it].object.set(value);
    }
    for (size_t i = count < 8 ? count : 8; i > 0; --i) {
        entries_[small[i - 1]].object.set(value);
    }
}

void StateList::assign(const std::string& name, const Object& value) {
    assignBelow(name, value, entries_.size());
}

bool StateList::releaseAll(const void* kept) {
    bool allKnown = true;
    for (StateEntry& entry : entries_) {
        void* payload = entry.object.payload;
        // Cleared before anything is freed, so destroying the entry later cannot touch the payload
        // again.
        entry.object.payload = nullptr;
        if (entry.borrowed || payload == nullptr || payload == kept) {
            continue;
        }
        // The unsigned cast turns negative tags into large numbers, so one comparison catches both
        // ends; such a payload is left unfreed.
        if (static_cast<uint32_t>(entry.object.type) >
            static_cast<uint32_t>(ObjectType::UserType)) {
            allKnown = false;
            continue;
        }
        releasePayload(entry.object.type, payload);
    }
    // Most scopes never get an entry; leave their empty containers alone.
    if (!entries_.empty()) {
        entries_.clear();
        previousSameName_.clear();
        lastByName_->clear();
        for (uint64_t& bits : nameClasses_) {
            bits = 0;
        }
    }
    enclosing_ = nullptr;
    enclosingLimit_ = 0;
    return allKnown;
}

void StateList::clear() {
    if (!releaseAll(nullptr)) {
        throw ScriptError("Unrecognized type");
    }
}

void StateList::clearKeeping(Object& value) {
    const void* kept = nullptr;
    // A temporary already owns its payload, so only a reference needs handing over. A match on a
    // borrowed entry is passed over because an enclosing scope owns that storage.
    if (value.payload != nullptr && !value.isTemporary()) {
        // A value read from a variable carries the variable's name.
        for (uint32_t index = findBelow(value.name, entries_.size()); index != kNone;
             index = previousSameName_[index]) {
            const StateEntry& entry = entries_[index];
            if (!entry.borrowed && entry.object.payload == value.payload) {
                kept = value.payload;
                break;
            }
        }
    }
    const bool allKnown = releaseAll(kept);
    // Must precede the throw below: the entries are gone by now, so `value` has to own the kept
    // payload or nothing would free it.
    if (kept != nullptr) {
        value.name = kTemporaryName;
    }
    if (!allKnown) {
        throw ScriptError("Unrecognized type");
    }
}

void StateList::printBelow(std::ostream& out, size_t limit) const {
    if (enclosing_ != nullptr) {
        enclosing_->printBelow(out, enclosingLimit_);
    }
    for (size_t i = 0; i < limit; ++i) {
        const Object& object = entries_[i].object;
        out << "<" << static_cast<int32_t>(object.type) << ", " << object.name << ">\n";
    }
}

void StateList::printStateList(std::ostream& out) const {
    out << "State List:\n";
    printBelow(out, entries_.size());
}

}  // namespace ORVEX::script
