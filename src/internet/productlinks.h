#pragma once
// The project's own web pages: the e-mail footer, the home page of the web pane, the Help
// menu's web items, the donate button and the about box.

#include <QString>

namespace scrapwell {

inline const QString kProductAddress = QStringLiteral("https://scrapwell.org/");
inline const QString kSupportAddress = QStringLiteral("https://scrapwell.org/support/");
inline const QString kDonateAddress = QStringLiteral("https://scrapwell.org/donate/");
inline const QString kOtherSoftwareAddress = QStringLiteral("https://scrapwell.org/software/");

} // namespace scrapwell
