#pragma once
// Hotkeys for tests: registrations are recorded, combinations can be declared taken by
// another program, and press() delivers a hotkey as the desktop would.

#include "platform/globalhotkeys.h"

#include <map>
#include <set>
#include <utility>

namespace scrapwell {

class FakeGlobalHotkeys : public GlobalHotkeys {
public:
    struct Combination {
        unsigned modifiers = 0;
        unsigned virtualKey = 0;
        friend auto operator<=>(const Combination&, const Combination&) = default;
    };

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override {
        const Combination combination{modifiers, virtualKey};
        if (registered_.contains(id) || taken_.contains(combination))
            return false;
        for (const auto& [otherId, other] : registered_)
            if (other == combination)
                return false;
        registered_[id] = combination;
        return true;
    }
    void unregisterHotKey(int id) override { registered_.erase(id); }

    // Another program holds this combination: registering it fails.
    void takeByOtherProgram(unsigned modifiers, unsigned virtualKey) {
        taken_.insert({modifiers, virtualKey});
    }
    // Presses the combination: its handler runs when it is registered. False otherwise.
    bool press(unsigned modifiers, unsigned virtualKey) {
        for (const auto& [id, combination] : registered_)
            if (combination == Combination{modifiers, virtualKey}) {
                hotkeyPressed(id);
                return true;
            }
        return false;
    }
    bool isRegistered(int id) const { return registered_.contains(id); }
    const std::map<int, Combination>& registered() const { return registered_; }

private:
    std::map<int, Combination> registered_;
    std::set<Combination> taken_;
};

} // namespace scrapwell
