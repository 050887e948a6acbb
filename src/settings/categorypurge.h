#pragma once
// The purge rules the Options dialog edits: those of the default category and of the Trash.

#include "settings/optionsform.h"
#include "settings/settingsbackend.h"

namespace qdb {
class TQDB;
}

namespace scrapwell {

// The purge choice of a category as its record holds it.
PurgeChoice categoryPurgeChoice(qdb::TQDB& categories, const QString& categoryKey);

// Stores the category's record again under the chosen purge code, when the record exists
// under oldCode and the choice changes it (changedPurgeCode). True when the record changed.
bool applyCategoryPurge(qdb::TQDB& categories, SettingsBackend& settings,
                        const QString& categoryKey, const QString& oldCode,
                        const PurgeChoice& chosen);

} // namespace scrapwell
