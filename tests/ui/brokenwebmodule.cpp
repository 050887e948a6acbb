// A web browser module with the right interface that cannot be loaded: it needs a symbol no
// library defines, as a module built against another QtWebEngine would.
#include "internet/widgets/webbrowser.h"

extern "C" int scrapwell_symbol_nobody_defines;
// Data, not a call: it is resolved when the module is loaded, not when first used.
[[gnu::used]] int* scrapwellNeeded = &scrapwell_symbol_nobody_defines;

class BrokenWebModule : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ScrapwellWebBrowserModule_iid)
};

#include "brokenwebmodule.moc"
