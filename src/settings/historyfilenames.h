#pragma once
// The names of the address histories in the data directory: the web pane's addresses and the
// e-mail recipients. The options dialog deletes them; the internet features read and grow them.

#include <QString>

namespace scrapwell {

inline const QString kWebHistoryFileName = QStringLiteral("_history");
inline const QString kEmailHistoryFileName = QStringLiteral("_emails");

} // namespace scrapwell
