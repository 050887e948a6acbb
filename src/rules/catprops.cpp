/*
 * Models the purge settings of a category's properties and stores the result. The three click
 * handlers keep Never, Days and Latest mutually exclusive and fill in default counts;
 * fromPurgeCode replays a stored code through them, and purgeCode turns the form back into a code.
 * SetCategoryPurgeCode swaps the category's record, whose key begins with the purge code, for one
 * under the new code.
 */
#include "model/categories.h"
#include "model/categorykey.h"
#include "rules/purge.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"

namespace scrapwell {

// An empty key, the root key and the trash key have no properties to edit.
bool hasCategoryProperties(const QString& categoryKey) {
    return !categoryKey.isEmpty() && categoryKey != kRootCategoryKey &&
           categoryKey != kTrashCategoryKey;
}

// Control characters such as backspace pass, so editing keys still work in the number fields.
bool acceptsNumberKey(QChar key) {
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) ||
           key.category() == QChar::Other_Control;
}

// An unparsable code leaves every box unchecked; otherwise the stored count replaces the default
// that the click put in.
CatPropsForm CatPropsForm::fromPurgeCode(const QString& purgeCode) {
    CatPropsForm form;
    const std::optional<PurgeCode> code = PurgeCode::parse(purgeCode);
    if (!code)
        return form;
    switch (code->kind) {
    case PurgeCode::Kind::Never:
        form.chkNeverClick(true);
        break;
    case PurgeCode::Kind::OlderThanDays:
        form.chkDaysClick(true);
        form.txtDays = QString::number(code->count);
        break;
    case PurgeCode::Kind::KeepNewest:
        form.chkLatestClick(true);
        form.txtLatest = QString::number(code->count);
        break;
    }
    return form;
}

void CatPropsForm::chkNeverClick(bool checked) {
    never = checked;
    if (!checked)
        return;
    days = latest = false;
    daysEnabled = latestEnabled = false;
    txtDays.clear();
    txtLatest.clear();
}

// Unchecking leaves the other boxes and texts as they are.
void CatPropsForm::chkDaysClick(bool checked) {
    days = checked;
    if (!checked)
        return;
    never = latest = false;
    daysEnabled = true;
    txtDays = kDefaultPurgeDays;
    latestEnabled = false;
    txtLatest.clear();
}

void CatPropsForm::chkLatestClick(bool checked) {
    latest = checked;
    if (!checked)
        return;
    never = days = false;
    latestEnabled = true;
    txtLatest = kDefaultKeepLatest;
    daysEnabled = false;
    txtDays.clear();
}

// The number is cut to five characters and padded with zeros: Days with "30" gives "D00030", and
// "1234567" gives "D12345". Latest is checked before Days, and with neither checked the result is
// kNoPurgeCode.
QString CatPropsForm::purgeCode() const {
    const auto code = [](QChar letter, const QString& number) {
        QString digits = number.left(5);
        return letter + digits.rightJustified(5, QLatin1Char('0'));
    };
    if (latest)
        return code(QLatin1Char('L'), txtLatest);
    if (days)
        return code(QLatin1Char('D'), txtDays);
    return kNoPurgeCode;
}

bool SetCategoryPurgeCode(qdb::TQDB& categories, SettingsBackend& settings,
                          const QString& categoryKey, const QString& newCode) {
    const std::optional<CategoryKey> key = CategoryKey::parse(categoryKey);
    // A record without a name could not be stored again: it stays as it is.
    if (!hasCategoryProperties(categoryKey) || !key || key->name.isEmpty() ||
        !PurgeCode::parse(newCode))
        return false;
    const QString oldCode = PurgeCodeOf(categories, categoryKey);
    const std::string oldRecord = (oldCode + categoryKey).toUtf8().toStdString();
    // An unchanged code, or no record under the old code, changes nothing and returns false.
    if (oldCode == newCode || !categories.LocateKey(oldRecord))
        return false;
    // The new record first, so a store error leaves the category with a record. A second
    // record under the new code already names the category: storing it again would make it a
    // renamed copy ("Work2") that no clip is filed in.
    if (!categories.LocateKey((newCode + categoryKey).toUtf8().toStdString()) &&
        !AddCategoryRecord(categories, settings, key->ownId, key->parentId, key->name, newCode,
                           false, nullptr)
             .stored)
        return false;
    // RemoveItem acts on the located item, so the old record is located again after the add.
    if (categories.LocateKey(oldRecord))
        categories.RemoveItem();
    return true;
}

} // namespace scrapwell
