/*
 * Maps case-folded names to identifiers counting up from next_; add reuses an existing one, find
 * answers 0 for unknown names.
 */
#include "paste/hotkeyatoms.h"

namespace scrapwell {

int HotkeyAtoms::add(const QString& name) {
    const QString folded = name.toCaseFolded();
    const auto found = ids_.constFind(folded);
    if (found != ids_.constEnd())
        return *found;
    const int id = next_++;
    ids_.insert(folded, id);
    return id;
}

int HotkeyAtoms::find(const QString& name) const {
    return ids_.value(name.toCaseFolded(), 0);
}

} // namespace scrapwell
