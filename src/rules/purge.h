#pragma once
// Category purge rules: the start-up purge that deletes the clips a category's purge code
// condemns, and the "Category Properties" dialog's decisions.

#include <QDateTime>
#include <QString>
#include <functional>

namespace qdb {
class TQDB;
}

namespace scrapwell {

class SettingsBackend;

// ---- Start-up purge -----------------------------------------------------------------------

struct PurgeStores {
    qdb::TQDB& categories;
    qdb::TQDB& details;
    qdb::TQDB& clipData;
    qdb::TQDB& noteData;
    qdb::TQDB& hotKeys;
};

struct PurgeResult {
    int deleted = 0;         // clips deleted for good
    int unreadableDates = 0; // clips of a "D" category kept because their date did not read
    QString storeError;      // the store error that ended the purge early; empty when none
};

// Shown at start-up when a store error ended the purge: %1 the clips deleted before it, %2 the
// store's message.
inline const QString kPurgeStoppedMessage = QStringLiteral(
    "The purge of old clips stopped after deleting %1 clips, at a store error:\r\n%2");

// Percentage 0-100 of the detail records visited.
using PurgeProgress = std::function<void(int percentage)>;

// Applies the purge code of every category record whose code is "D" or "L" (in ascending
// record key order) to the clips filed in that category, newest first:
// "D" + n deletes a clip when the midnight that began `now`'s day lies more than n days (as a
// real number) after the clip's date, days counted on the calendar (a day with a clock change
// counts as one); a date in the future or one that does not read keeps the
// clip. "L" + n keeps the category's n newest clips. A deleted clip loses its content, note and
// hotkey record, then its detail record. Every detail record is read once. A store error ends
// the purge with what was deleted so far; it is never passed on, so the start goes on.
PurgeResult PurgeCategories(const PurgeStores& stores, const QDateTime& now,
                            const PurgeProgress& progress = {});

// ---- Category Properties ------------------------------------------------------------------

inline const QString kCatPropsCaption = QStringLiteral("Category Properties");
inline const QString kPurgeRulesGroup = QStringLiteral("Purge Rules : ");
inline const QString kNeverPurgeCaption = QStringLiteral("Never purge.");
inline const QString kDeleteOlderCaption = QStringLiteral("Delete items older than");
inline const QString kDaysLabel = QStringLiteral("days.");
inline const QString kKeepLatestCaption = QStringLiteral("Keep the latest ");
inline const QString kClipsLabel = QStringLiteral("clips.");
inline const QString kDefaultPurgeDays = QStringLiteral("30");
inline const QString kDefaultKeepLatest = QStringLiteral("100");

// Whether the dialog opens for the category: never for the root and the Trash.
bool hasCategoryProperties(const QString& categoryKey);

// A number box of the dialog takes digits and control keys only.
bool acceptsNumberKey(QChar key);

// The dialog's controls and how the check boxes drive each other.
class CatPropsForm {
public:
    // Preset from the category's purge code: its check box checked and, for "D" and "L", its
    // number without leading zeros in its box.
    static CatPropsForm fromPurgeCode(const QString& purgeCode);

    void chkNeverClick(bool checked);
    void chkDaysClick(bool checked);
    void chkLatestClick(bool checked);

    // "N00000", or "D"/"L" + the number of the checked box: its first five characters, padded
    // with zeros to five digits ("00000" when empty). "L" wins when both are checked.
    QString purgeCode() const;

    bool never = false;
    bool days = false;
    bool latest = false;
    QString txtDays;
    QString txtLatest;
    bool daysEnabled = false;
    bool latestEnabled = false;
};

// Stores the category's record again under newCode, keeping its own id, parent id and name;
// the record is found under PurgeCodeOf(categoryKey). Nothing happens (false) for the root,
// the Trash, a key without a record or without a name, or an unchanged code.
bool SetCategoryPurgeCode(qdb::TQDB& categories, SettingsBackend& settings,
                          const QString& categoryKey, const QString& newCode);

} // namespace scrapwell
