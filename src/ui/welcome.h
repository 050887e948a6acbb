#pragma once
// The welcome document of a first run, the content of the clip "Welcome to Scrapwell".

#include <QByteArray>

namespace scrapwell {

// An RTF document: the heading "Welcome to Scrapwell" and an "Overview" of the application.
QByteArray welcomeDocument();

} // namespace scrapwell
