#include "capture/capturepipeline.h"

#include "capture/capturetext.h"
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "model/cliptype.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QCryptographicHash>
#include <exception>
#include <utility>

namespace scrapwell {

namespace {

// From this length on LastCapturedText keeps a fingerprint of the text, not a second copy.
constexpr qsizetype kFingerprintChars = 1 << 22;

// What LastCapturedText keeps of a captured text. A fingerprint starts with U+FDD0, which the
// buffer's plain text never holds (it reads as a line end), so no captured text equals one.
QString duplicateKey(const QString& text) {
    if (text.size() < kFingerprintChars)
        return text;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2),
        QCryptographicHash::Blake2b_256);
    return QChar(0xFDD0) + QString::number(text.size()) + QLatin1Char(':') +
           QString::fromLatin1(digest.toHex());
}

} // namespace

// The values one notification gathers.
struct CapturePipeline::Capture {
    bool passedOn = false;
    WindowHandle foreground = kNoWindow;
    QString window;
    QString url;
    QString html;
    ClipType type = ClipType::Text;
    QString name;
    qsizetype size = 0;
    QString text;
    bool textLike = false;
    RuleOutcome outcome;
    // The text buffer before this capture filled it.
    EditCache::Mode savedMode = EditCache::Mode::Plain;
    QByteArray savedContent;
};

CapturePipeline::CapturePipeline(CaptureServices services) : s_(services) {
    s_.browser.setReplyHandler([this](const QString& reply) { DDERequestResponse(reply); });
    if (s_.input)
        s_.input->setPendingEventsHandler([this] { s_.host.processPendingEvents(); });
    // Secure mode: the clip is on the disk before the list and the viewer show it, however
    // long that takes; the close-out's save then finds nothing left to flush.
    s_.creator.setOnStored([this] {
        if (s_.settings.saveWhen == 2)
            s_.host.saveStores();
    });
}

CapturePipeline::~CapturePipeline() {
    s_.creator.setOnStored({});
    s_.browser.setReplyHandler({});
    if (s_.input)
        s_.input->setPendingEventsHandler({});
}

void CapturePipeline::joinChain() {
    NextViewer = s_.chain.join();
}

void CapturePipeline::leaveChain() {
    s_.chain.leave(NextViewer);
    s_.host.setTimerEnabled(false);
}

void CapturePipeline::ReconnecttoClipboardChain1Click() {
    s_.chain.leave(NextViewer);
    NextViewer = s_.chain.join();
}

bool CapturePipeline::ClipboardHook(const ViewerMessage& message) {
    if (message.msg == WM_CHANGECBCHAIN) {
        if (message.wParam == NextViewer)
            NextViewer = message.lParam;
        else
            s_.chain.passOnChainChange(NextViewer, message.wParam, message.lParam);
        ReconnecttoClipboardChain1Click();
    } else if (message.msg == WM_DRAWCLIPBOARD) {
        CaptureClipboard();
    }
    return false;
}

bool CapturePipeline::mnuCapOnClick() {
    captureOn_ = !captureOn_;
    s_.settingsBackend.writeString(QStringLiteral("CaptureOff"),
                                   captureOn_ ? QStringLiteral("0") : QStringLiteral("1"));
    return captureOn_;
}

void CapturePipeline::passOn(Capture& c) {
    if (c.passedOn)
        return;
    c.passedOn = true;
    s_.chain.passOnDraw(NextViewer);
}

CaptureResult CapturePipeline::CaptureClipboard() {
    Capture c;
    ++captureDepth_;
    s_.host.setTimerEnabled(false);
    CaptureResult result = CaptureResult::Failed;
    try {
        result = capture(c);
    } catch (const std::exception& e) {
        s_.clipboard.close();
        s_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
    // A picture that was read but not stored (too large, ignored, failed) is not kept either.
    s_.imageCache.clear();
    // Whatever happened, the next viewer hears of the change once and the timer runs again
    // when no other capture is still under way.
    try {
        passOn(c);
    } catch (const std::exception&) {
    }
    if (--captureDepth_ == 0)
        s_.host.setTimerEnabled(true);
    return result;
}

CaptureResult CapturePipeline::capture(Capture& c) {
    // A secret offered by a password manager leaves no trace: not counted, not stored, not
    // remembered as the last text.
    if (s_.clipboard.open()) {
        const bool secret = s_.clipboard.passwordHint();
        s_.clipboard.close();
        if (secret)
            return CaptureResult::Password;
    }

    ++CopyCount;

    const bool admitted = std::exchange(ownWriteAdmitted_, false);
    if (!captureOn_)
        return CaptureResult::CaptureOff;
    // The flag covers writes whose notification comes at once; ownership covers the ones that
    // come after the flag was lowered again.
    if (s_.host.copyingClip() || (s_.clipboard.ownedByThisProcess() && !admitted))
        return CaptureResult::OwnWrite;
    c.foreground = s_.windows.foregroundWindow();
    if (!admitted && c.foreground != kNoWindow && c.foreground == s_.host.mainWindow())
        return CaptureResult::OwnWindow;

    c.window = s_.windows.windowTitle(c.foreground);

    // First opening: the source of the copy.
    if (s_.clipboard.open()) {
        // The contents changed since the first look: a secret is not counted either.
        if (s_.clipboard.passwordHint()) {
            s_.clipboard.close();
            --CopyCount;
            return CaptureResult::Password;
        }
        try {
            if (s_.clipboard.hasFormat(ClipboardFormat::Html))
                if (const std::optional<QByteArray> block = s_.clipboard.htmlFormat()) {
                    HtmlFormatSource source = readHtmlFormat(*block);
                    c.html = std::move(source.html);
                    if (source.url)
                        c.url = std::move(*source.url);
                }
        } catch (const std::exception&) {
            // A broken block gives no source; the copy is captured all the same.
        }
        s_.clipboard.close();
        settleUrl(c);
    }

    CaptureResult result = readBranch(c);
    if (result == CaptureResult::Stored)
        result = store(c);
    // A rewrite that failed stops the capture as an error does: no paste, nothing saved.
    if (result == CaptureResult::RuleFailed) {
        s_.clipboard.close();
        return result;
    }

    // Close-out, on every path after the gate; CaptureClipboard passes on what is left.
    s_.clipboard.close();
    if (s_.input && !c.outcome.pasteWindow.isEmpty()) {
        const WindowHandle target = s_.windows.HandleFromTitle(c.outcome.pasteWindow);
        if (target != kNoWindow)
            PasteIntoWindow(target);
    }
    s_.host.processPendingEvents();
    s_.host.saveStores();
    s_.host.resetShownItem();
    return result;
}

void CapturePipeline::PasteIntoWindow(WindowHandle target) {
    if (!s_.input || target == kNoWindow)
        return;
    const WindowHandle previous = s_.windows.foregroundWindow();
    PasteAct(*s_.input, s_.windows, s_.host, s_.clipboardWriter).paste({target});
    // Nothing to go back to when no window was in front.
    if (previous != kNoWindow && previous != target)
        s_.input->MakeWindowActive(previous, nullptr);
}

bool CapturePipeline::isOpera(WindowHandle window) {
    // Windows paths as well as Linux ones.
    const QString path = s_.windows.ExeOfWindow(window);
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString exe = path.sliced(slash + 1).toUpper();
    return exe == QLatin1String("OPERA.EXE") || exe == QLatin1String("OPERA");
}

void CapturePipeline::settleUrl(Capture& c) {
    if (c.url.isEmpty() && c.window.contains(IETitle))
        c.url = BrowserURL;
    else if (c.window.contains(QLatin1String("Netscape")) || isOpera(c.foreground))
        c.url = BrowserURL;
    const QString& altIE = s_.settings.altIE;
    if (c.url.isEmpty() && !altIE.isEmpty() && c.window.contains(altIE))
        c.url = BrowserURL;
}

void CapturePipeline::restoreEditCache(Capture& c) {
    s_.editCache.setMode(c.savedMode);
    s_.editCache.load(c.savedContent);
}

// Second opening: the first format present decides; a format that cannot be fetched ends the
// capture. Stored here means "read, go on".
CaptureResult CapturePipeline::readBranch(Capture& c) {
    ClipboardReader& clipboard = s_.clipboard;
    if (!clipboard.open())
        return CaptureResult::NotReadable;
    if (clipboard.passwordHint()) {
        --CopyCount;
        return CaptureResult::Password;
    }

    EditCache& edit = s_.editCache;
    c.savedMode = edit.mode();
    c.savedContent = edit.serialise();

    const auto duplicate = [&] {
        QString seen = duplicateKey(c.text);
        if (seen == LastCapturedText) {
            restoreEditCache(c);
            return true;
        }
        LastCapturedText = std::move(seen);
        return false;
    };
    const auto readBitmap = [&] {
        const std::optional<QImage> image = clipboard.bitmap();
        if (!image || image->isNull())
            return false;
        s_.imageCache.setImage(*image);
        clipboard.close();
        passOn(c);
        c.type = ClipType::Bitmap;
        c.size = s_.imageCache.bmpSize();
        c.name = bitmapClipName(s_.imageCache.width(), s_.imageCache.height());
        c.text.clear();
        c.textLike = false;
        return true;
    };

    if (clipboard.hasFormat(ClipboardFormat::RichText)) {
        if (!clipboard.hasFormat(ClipboardFormat::Text))
            return readBitmap() ? CaptureResult::Stored : CaptureResult::NotReadable;
        const std::optional<QByteArray> rtf = clipboard.richText();
        if (!rtf)
            return CaptureResult::NotReadable;
        // The conversion is slow: the clipboard is not held meanwhile.
        clipboard.close();
        edit.setMode(EditCache::Mode::Rich);
        edit.clear();
        edit.pasteRichText(*rtf);
        clipboard.open();
        c.text = edit.plainText();
        if (duplicate())
            return CaptureResult::Duplicate;
        c.size = edit.size();
        const std::optional<QString> text = clipboard.text();
        if (!text)
            return readBitmap() ? CaptureResult::Stored : CaptureResult::NotReadable;
        clipboard.close();
        passOn(c);
        c.type = ClipType::RTF;
        c.textLike = true;
        c.name = MakeClipName(*text);
        if (c.url.isEmpty())
            c.url = urlFromText(c.name);
        return CaptureResult::Stored;
    }

    if (clipboard.hasFormat(ClipboardFormat::Text)) {
        const std::optional<QString> text = clipboard.text();
        if (!text)
            return CaptureResult::NotReadable;
        edit.setMode(EditCache::Mode::Rich);
        edit.setPlainText(*text, s_.settings.defFont, s_.settings.defSize, Qt::black);
        clipboard.close();
        passOn(c);
        c.text = edit.plainText();
        if (duplicate())
            return CaptureResult::Duplicate;
        c.type = ClipType::Text;
        c.textLike = true;
        c.size = edit.size();
        c.name = MakeClipName(c.text);
        if (c.url.isEmpty())
            c.url = urlFromText(c.name);
        return CaptureResult::Stored;
    }

    if (clipboard.hasFormat(ClipboardFormat::Bitmap))
        return readBitmap() ? CaptureResult::Stored : CaptureResult::NotReadable;

    if (clipboard.hasFormat(ClipboardFormat::FileDrop) && !s_.settings.ignoreHDROPS) {
        const std::optional<QStringList> files = clipboard.files();
        if (!files)
            return CaptureResult::NotReadable;
        QString list;
        for (const QString& file : *files)
            list += file + QLatin1String("\r\n");
        // The buffer keeps its mode and font.
        edit.setText(list);
        clipboard.close();
        passOn(c);
        c.text = edit.plainText();
        if (duplicate())
            return CaptureResult::Duplicate;
        c.type = ClipType::DropFiles;
        c.textLike = true;
        c.size = edit.size();
        c.name = MakeClipName(c.text);
        return CaptureResult::Stored;
    }

    return CaptureResult::NoFormat;
}

CaptureResult CapturePipeline::store(Capture& c) {
    const LoadedSettings& settings = s_.settings;
    if (c.textLike ? settings.ignoreText && c.size > settings.textSize
                   : settings.ignoreImage && c.size > settings.imageSize)
        return CaptureResult::TooLarge;

    const int typeCode = ClipTypeCode(c.type);
    if (rules_) {
        c.outcome = rules_->ApplyRules(c.name, c.window, typeCode, c.text, c.url);
    } else {
        c.outcome = RuleOutcome{};
        c.outcome.category = s_.host.defaultCategoryKey();
    }
    if (c.outcome.ignore)
        return CaptureResult::IgnoredByRule;

    if (c.textLike && rules_ && !c.outcome.searchList.isEmpty()) {
        const std::optional<QString> text = rules_->ReplaceByList(
            s_.editCache.plainText(), c.outcome.searchList, c.outcome.replaceList);
        const std::optional<QString> name =
            text ? rules_->ReplaceByList(c.name, c.outcome.searchList, c.outcome.replaceList)
                 : std::nullopt;
        if (!text || !name)
            return CaptureResult::RuleFailed;
        s_.editCache.setText(*text);
        c.name = *name;
    }

    s_.creator.AddClip(c.name, QString::number(c.size), c.outcome.prompt, c.html,
                       c.outcome.category, c.url, clipTypeName(c.type), c.window);
    if (settings.playWav)
        s_.sound.playWav(settings.wavFile);
    return CaptureResult::Stored;
}

void CapturePipeline::Timer1Timer() {
    try {
        const WindowHandle w = s_.windows.foregroundWindow();
        if (w != kNoWindow && w != s_.host.mainWindow()) {
            const QString title = s_.windows.windowTitle(w);
            const QString& altIE = s_.settings.altIE;
            if (!altIE.isEmpty() && title.contains(altIE) && !AddressBarBusy) {
                AddressBarBusy = true;
                try {
                    BrowserURL = s_.windows.UrlFromAddressBar(title, BrowserURL);
                } catch (...) {
                    AddressBarBusy = false;
                    throw;
                }
                AddressBarBusy = false;
            }
            const bool ie = title.contains(IETitle);
            const bool opera = !ie && isOpera(w);
            if (ie || opera || title.contains(QLatin1String("Netscape"))) {
                const QString service = ie      ? QStringLiteral("Iexplore")
                                        : opera ? QStringLiteral("Opera")
                                                : QStringLiteral("Netscape");
                try {
                    if (s_.browser.openConversation(service, kBrowserInquiryTopic)) {
                        // Off until the answer comes (or the next capture ends).
                        s_.host.setTimerEnabled(false);
                        s_.browser.request(kBrowserInquiryItem);
                    }
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
        // A window that went away mid-tick: the next tick tries again.
    }
    s_.host.tuneStoreCaches();
}

void CapturePipeline::DDERequestResponse(const QString& reply) {
    BrowserURL = browserUrlFromReply(reply);
    s_.browser.closeConversations();
    if (captureDepth_ == 0)
        s_.host.setTimerEnabled(true);
}

} // namespace scrapwell
