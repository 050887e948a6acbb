#include "data/categoryindex.h"

#include "model/detailrecord.h"

#include <algorithm>
#include <limits>

namespace scrapwell {

// ---- ClipKeyList ----

std::string_view ClipKeyList::at(std::size_t i) const {
    const std::uint32_t begin = order_.at(i);
    return std::string_view(block_).substr(begin + 1, static_cast<unsigned char>(block_[begin]));
}

std::size_t ClipKeyList::lowerBound(std::string_view key) const {
    std::size_t low = 0, high = order_.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (qdb::compareKeys(at(mid), key) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool ClipKeyList::contains(std::string_view key) const {
    const std::size_t at = lowerBound(key);
    return at < order_.size() && qdb::compareKeys(this->at(at), key) == 0;
}

void ClipKeyList::insert(std::string_view key) {
    key = qdb::normalizeKey(key);
    std::size_t pos = order_.size();
    if (!order_.empty() && qdb::compareKeys(at(order_.size() - 1), key) >= 0) {
        pos = qdb::compareKeys(at(0), key) > 0 ? 0 : lowerBound(key);
        if (pos < order_.size() && qdb::compareKeys(at(pos), key) == 0)
            return;
    }
    const auto begin = static_cast<std::uint32_t>(block_.size());
    block_.push_back(static_cast<char>(key.size()));
    block_.append(key);
    if (pos == 0)
        order_.push_front(begin);
    else
        order_.insert(order_.begin() + std::ptrdiff_t(pos), begin);
}

bool ClipKeyList::erase(std::string_view key) {
    const std::size_t pos = lowerBound(key);
    if (pos == order_.size() || qdb::compareKeys(at(pos), key) != 0)
        return false;
    unused_ += at(pos).size() + 1;
    order_.erase(order_.begin() + std::ptrdiff_t(pos));
    // Mostly removed: the rest is copied together, in order.
    if (unused_ > block_.size() / 2) {
        ClipKeyList packed;
        packed.block_.reserve(block_.size() - unused_);
        for (std::size_t i = 0; i < order_.size(); ++i)
            packed.insert(at(i));
        *this = std::move(packed);
    }
    return true;
}

std::vector<std::string> ClipKeyList::keys() const {
    std::vector<std::string> all;
    all.reserve(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        all.emplace_back(at(i));
    return all;
}

// ---- ClipCategoryIndex ----

ClipCategoryIndex::ClipCategoryIndex(qdb::TQDB& details) : details_(details) {
    details_.OnItemChange = [this](qdb::TQDB&, std::string_view key,
                                   const std::string_view* content) { changed(key, content); };
    details_.OnFileAssigned = [this](qdb::TQDB&) { clear(); };
}

ClipCategoryIndex::~ClipCategoryIndex() {
    details_.OnItemChange = nullptr;
    details_.OnFileAssigned = nullptr;
}

std::string_view ClipCategoryIndex::categoryOf(std::string_view record, std::string& scratch) {
    return detailFieldUtf8(record, kDetailCategory, scratch);
}

void ClipCategoryIndex::clear() {
    byCategory_.clear();
    built_ = false;
    passing_ = false;
    cursor_.clear();
}

bool ClipCategoryIndex::buildSome(std::size_t records) {
    if (built_)
        return true;
    try {
        if (!passing_) {
            clear();
            passing_ = true;
        }
        if (details_.ItemCount() == 0) {
            passing_ = false;
            built_ = true;
            cursor_.clear();
            return true;
        }
        if (cursor_.empty()) {
            details_.MoveLast();
        } else if (!details_.LocateKey(cursor_) || details_.CurrentPosition() == 0) {
            // The last key read went since, or was the first: the next is the last one before
            // its place.
            int low = 0, high = details_.ItemCount();
            while (low < high) {
                const int mid = low + (high - low) / 2;
                if (qdb::compareKeys(details_.MainEntry(mid).key, cursor_) < 0)
                    low = mid + 1;
                else
                    high = mid;
            }
            if (low == 0) {
                passing_ = false;
                built_ = true;
                return true;
            }
            details_.LocateKey(details_.MainEntry(low - 1).key);
        } else {
            details_.MovePrior();
        }
        std::string scratch;
        for (std::size_t read = 0; read < records; ++read) {
            const std::string_view category = categoryOf(details_.ScanView(), scratch);
            auto list = byCategory_.find(category);
            if (list == byCategory_.end())
                list = byCategory_.emplace(std::string(category), ClipKeyList()).first;
            // Descending, so every key goes to the front of its list.
            list->second.insert(details_.CurrentKey());
            cursor_ = details_.CurrentKey();
            if (details_.CurrentPosition() == 0) {
                passing_ = false;
                built_ = true;
                cursor_.clear();
                return true;
            }
            details_.MovePrior();
        }
    } catch (...) {
        clear();
        throw;
    }
    return false;
}

void ClipCategoryIndex::build() {
    buildSome(std::numeric_limits<std::size_t>::max());
}

void ClipCategoryIndex::forget(std::string_view key, std::string_view except) {
    for (auto it = byCategory_.begin(); it != byCategory_.end(); ++it) {
        if (it->first == except || !it->second.erase(key))
            continue;
        if (it->second.empty())
            byCategory_.erase(it);
        return;
    }
}

void ClipCategoryIndex::changed(std::string_view key, const std::string_view* content) {
    // A key the pass has not reached is read by it as the store then holds it.
    if (!built_ && (!passing_ || cursor_.empty() || qdb::compareKeys(key, cursor_) < 0))
        return;
    try {
        if (!content) {
            forget(key, {});
            return;
        }
        std::string scratch;
        const std::string_view category = categoryOf(*content, scratch);
        auto list = byCategory_.find(category);
        if (list != byCategory_.end() && list->second.contains(key))
            return; // the category stays
        forget(key, category);
        if (list == byCategory_.end())
            list = byCategory_.emplace(std::string(category), ClipKeyList()).first;
        list->second.insert(key);
    } catch (...) {
        // Out of memory: read again when next used rather than be wrong.
        clear();
    }
}

const ClipKeyList& ClipCategoryIndex::clipsOf(std::string_view category) const {
    static const ClipKeyList none;
    const auto it = byCategory_.find(category);
    return it == byCategory_.end() ? none : it->second;
}

std::vector<std::string> ClipCategoryIndex::categories() const {
    std::vector<std::string> names;
    names.reserve(byCategory_.size());
    for (const auto& [name, list] : byCategory_)
        names.push_back(name);
    return names;
}

} // namespace scrapwell
