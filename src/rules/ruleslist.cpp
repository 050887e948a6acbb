#include "rules/ruleslist.h"

#include "rules/rules.h"
#include "store/qdb.h"

namespace scrapwell {

RulesList::RulesList(qdb::TQDB& rules, const QString& dataDir) : rules_(rules), dataDir_(dataDir) {}

void RulesList::FormShow() {
    names = readRuleOrder(dataDir_);
    selected = -1;
}

std::optional<QString> RulesList::editName() const {
    if (selected < 0 || selected >= names.size())
        return std::nullopt;
    return names[selected];
}

void RulesList::ruleAdded(const QString& savedName) {
    if (savedName.isEmpty())
        return;
    names.append(savedName);
    selected = int(names.size()) - 1;
}

void RulesList::ruleEdited(const std::optional<QString>& savedName) {
    if (selected < 0 || selected >= names.size() || !savedName || savedName->isEmpty())
        return;
    names[selected] = *savedName;
}

void RulesList::Button3Click() {
    if (selected < 0 || selected >= names.size())
        return;
    const std::string key = names[selected].toUtf8().toStdString();
    if (rules_.ItemCount() > 0 && rules_.LocateKey(key))
        rules_.RemoveItem();
    names.removeAt(selected);
    selected = names.isEmpty() ? -1 : int(qMin<qsizetype>(selected, names.size() - 1));
}

void RulesList::btnUpClick() {
    if (selected <= 0 || selected >= names.size())
        return;
    names.swapItemsAt(selected, selected - 1);
    --selected;
}

void RulesList::btnDownClick() {
    if (selected < 0 || selected + 1 >= names.size())
        return;
    names.swapItemsAt(selected, selected + 1);
    ++selected;
}

bool RulesList::FormClose() {
    const bool written = writeRuleOrder(dataDir_, names);
    rules_.FlushIndex();
    return written;
}

// ---- Advanced String Replacement -----------------------------------------------------------

namespace {

// The strings ended by CR; text after the last CR is dropped.
QStringList pieces(const QString& list) {
    QStringList items = list.split(QLatin1Char('\r'));
    items.removeLast();
    return items;
}

} // namespace

SrchRepList::SrchRepList(const QString& repSrc, const QString& repNew) {
    if (!repSrc.contains(QLatin1Char('\r'))) {
        rows.emplace_back(repSrc, repNew);
        return;
    }
    for (const QString& search : pieces(repSrc))
        rows.emplace_back(search, QString());
    const QStringList replacements = pieces(repNew);
    for (qsizetype i = 0; i < replacements.size() && i < qsizetype(rows.size()); ++i)
        rows[std::size_t(i)].second = replacements[i];
}

void SrchRepList::btnEditClick(int row) {
    if (row < 0 || row >= int(rows.size()))
        return;
    txtSearch = rows[std::size_t(row)].first;
    txtReplace = rows[std::size_t(row)].second;
    editing_ = true;
    editRow_ = row;
}

void SrchRepList::btnAddClick() {
    if (editing_) {
        if (editRow_ >= 0 && editRow_ < int(rows.size()))
            rows[std::size_t(editRow_)] = {txtSearch, txtReplace};
        editing_ = false;
        editRow_ = -1;
        return;
    }
    rows.emplace_back(txtSearch, txtReplace);
}

void SrchRepList::btnDelClick(int row) {
    if (editing_ || row < 0 || row >= int(rows.size()))
        return;
    rows.erase(rows.begin() + row);
}

std::pair<QString, QString> SrchRepList::btnSaveClick() const {
    QString search, replace;
    for (const auto& [s, r] : rows) {
        search += s + QLatin1Char('\r');
        replace += r + QLatin1Char('\r');
    }
    return {search, replace};
}

} // namespace scrapwell
