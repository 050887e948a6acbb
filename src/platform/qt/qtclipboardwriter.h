#pragma once
// The clipboard writer of the desktop: QClipboard::setMimeData on the CLIPBOARD selection. On
// X11 it also lends the primary selection to terminal pastes; a native event filter sees the
// terminal's request for the text, so the selection goes back as soon as it has been read.

#include "platform/clipboardwriter.h"

#include <QAbstractNativeEventFilter>
#include <QString>
#include <cstdint>
#include <optional>

class QTimer;

namespace scrapwell {

class QtClipboardWriter : public ClipboardWriter, private QAbstractNativeEventFilter {
public:
    QtClipboardWriter() = default;
    ~QtClipboardWriter() override;
    QtClipboardWriter(const QtClipboardWriter&) = delete;
    QtClipboardWriter& operator=(const QtClipboardWriter&) = delete;

    void setMimeData(std::unique_ptr<QMimeData> mime) override;
    void lendPrimarySelection() override;
    void returnPrimarySelection() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Whether this process owns the primary selection with the lent data, as the server says.
    bool ownsLentSelection() const;

    // How long returning waits for a program to read the lent selection.
    static constexpr int kReadWaitMs = 1000;
    bool filtering_ = false;
    // The selection's text before the lending; none while nothing is lent.
    std::optional<QString> earlier_;
    const QMimeData* lent_ = nullptr;
    // Programs' requests for the text of the lent selection.
    int reads_ = 0;
    std::uint32_t targetsAtom_ = 0;
    std::uint32_t timestampAtom_ = 0;
    // Runs out once the requests for the lent selection have stopped.
    QTimer* settled_ = nullptr;
    static constexpr int kSettleMs = 200;
};

} // namespace scrapwell
