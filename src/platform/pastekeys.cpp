#include "platform/pastekeys.h"

#include "platform/keystring.h"

namespace scrapwell {

void typePasteKeys(DesktopInput& input, ClipboardWriter* writer, const QString& windowClass,
                   const QByteArray& prefix) {
    const QByteArray keys = prefix + pasteKeysFor(windowClass);
    if (!writer || !isTerminalClass(windowClass)) {
        input.TypeKeys(keys);
        return;
    }
    writer->lendPrimarySelection();
    // The selection goes back however the typing ends.
    struct Return {
        ClipboardWriter* writer;
        ~Return() { writer->returnPrimarySelection(); }
    } giveBack{writer};
    input.TypeKeys(keys);
}

} // namespace scrapwell
