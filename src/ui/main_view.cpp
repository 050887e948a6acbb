// The viewer and editor panes: showing the selected clip, saving edits and comments, the edit
// bar, reformat and its undo, addresses in the text, image scaling, paste, font and spelling.

#include "content/reformat.h"
#include "content/rtfreader.h"
#include "content/rtfwriter.h"
#include "content/showntext.h"
#include "model/note.h"
#include "ui/cliplistmodel.h"
#include "ui/editbar.h"
#include "ui/lazytextlayout.h"
#include "ui/main.h"
#include "ui/spellcheck.h"
#include "ui/spellcheckdialog.h"
#include "ui/viewerlogic.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace scrapwell {

namespace {

const QString kClipDataMissingMessage = QStringLiteral("Error - Cannot Locate Clip Data.");
const QString kUndoCopyFailedMessage =
    QStringLiteral("The text could not be reformatted: its undo copy %1 could not be written "
                   "(%2).");

std::string keyOf(const QString& clipKey) {
    return clipKey.toUtf8().toStdString();
}

QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// A command of a feature this build lacks has no receiver and stays disabled. Each menu
// holding an action listens to its triggered signal itself: those connections do not count.
struct SignalProbe : QObject {
    static int receiversOf(const QObject* object, const char* signal) {
        return (object->*(&SignalProbe::receivers))(signal);
    }
};

bool hasHandler(const QAction* action) {
    int menus = 0;
    for (const QObject* o : action->associatedObjects())
        menus += qobject_cast<const QMenu*>(o) ? 1 : 0;
    return SignalProbe::receiversOf(action, SIGNAL(triggered(bool))) > menus;
}

void enableIfHandled(QAction* action, bool on) {
    if (action)
        action->setEnabled(on && hasHandler(action));
}

// Overwrites one fixed-width field of a record, padded with spaces.
void putField(QByteArray& record, DetailField field, const QString& text) {
    QByteArray bytes = text.toUtf8().left(field.width);
    bytes.append(QByteArray(field.width - bytes.size(), ' '));
    record.replace(field.offset, field.width, bytes);
}

} // namespace

// Forwards the events of the viewer panes to the main window's handlers.
class TfrmMain::ViewerEvents : public QObject {
public:
    explicit ViewerEvents(TfrmMain* w) : w_(w) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == w_->EditView)
                w_->EditorFocused = true;
            break;
        case QEvent::FocusOut:
            // A pop-up menu of the editor takes the focus for a moment: not a leave.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
                break;
            if (watched == w_->EditView)
                w_->EditViewExit();
            else if (watched == w_->memoComments)
                w_->memoCommentsExit();
            break;
        case QEvent::KeyPress:
            if (watched == w_->EditView)
                return w_->moveCaretInRows(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::MouseMove:
            if (watched == w_->EditView->viewport())
                w_->EditViewMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonPress:
            if (watched == w_->EditView->viewport() &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                return w_->EditViewMouseDown();
            break;
        case QEvent::Resize:
            if (watched == w_->ImageView) {
                if (w_->ImageScale == ImageScaleMode::FitDown)
                    w_->FitImageToView();
                else if (w_->ImageScale == ImageScaleMode::Stretch)
                    w_->ImageViewer->resize(w_->ImageView->viewport()->size());
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    TfrmMain* w_;
};

void TfrmMain::setTextCommandsEnabled(bool on) {
    for (QAction* a : {mnuReformat, vpReformat, vpUndo, vpPaste, mnuPaste, mnuSpellCheck})
        enableIfHandled(a, on);
    // Case conversion counts as there when one of its conversions has a receiver.
    for (QMenu* m : {mnuChangeCase, vpChangeCase}) {
        if (!m)
            continue;
        bool handled = false;
        for (QAction* a : m->actions()) {
            enableIfHandled(a, on);
            handled = handled || a->isEnabled();
        }
        m->menuAction()->setEnabled(on && handled);
    }
    enableIfHandled(mnuViewAsHTML, on && WebBrowserAvailable);
    enableIfHandled(vpViewAsHTML, on && WebBrowserAvailable);
}

void TfrmMain::ShowSelectedClip() {
    const int selected = selectedClipRow();
    if (selected < 0 || DraggingClips) {
        enableIfHandled(mnuProp, false);
        enableIfHandled(popProp, false);
        return;
    }
    const ClipListRow row = clipList->row(selected);
    // The shown text is loaded anew or another clip replaces it (a capture selecting its new
    // row): the edit is kept first, and for another clip the comments too.
    keepShownClipEdit();
    if (row.clipKey != ShownClipKey) {
        // Leaving the panes now files the comments under the clip they belong to, before the
        // tab change below takes the focus from them.
        for (QWidget* pane : {static_cast<QWidget*>(EditView), static_cast<QWidget*>(memoComments)})
            if (pane->hasFocus())
                pane->clearFocus();
    }
    ShownClipKey = row.clipKey;
    // The formatting asked for is that clip's only: the next large clip shows plain again.
    if (row.clipKey != richShownKey_)
        richShownKey_.clear();
    vpShowFormatting->setVisible(false);
    const std::string key = keyOf(row.clipKey);
    std::string content;
    bool trimHeap = false;
    try {
        if (stores_->ClipData.LocateKey(key)) {
            stores_->ClipData.ReadItem(content);
            const bool commentsShown = memoComments->isVisibleTo(this);
            if (clipTypeFromName(row.type) != ClipType::Bitmap) {
                const QByteArray data = bytesOf(content);
                ShownIsText = true;
                if (!commentsShown) {
                    ImageView->hide();
                    EditView->show();
                }
                QTextDocument& doc = *EditView->document();
                EditView->setUpdatesEnabled(false);
                // Loading is no edit: the editor's undo starts afresh with each clip.
                doc.setUndoRedoEnabled(false);
                const QScopedValueRollback<bool> loading(loadingClip_, true);
                // A large clip is shown as its plain text, laid out as it comes into view,
                // unless the user asked for its formatting.
                const bool large = data.size() >= kLazyLayoutBytes;
                const bool rich = isRtf(data);
                const bool lazy = large && richShownKey_.isEmpty();
                if (lazy != bool(dynamic_cast<LazyTextLayout*>(doc.documentLayout()))) {
                    // Emptied first: neither layout is to lay out the other's text.
                    doc.clear();
                    doc.setDocumentLayout(lazy ? new LazyTextLayout(&doc) : nullptr);
                }
                if (lazy) {
                    // The text buffer is the viewer's scratch space too (plain clips pass
                    // through it): it need not keep a copy of the large clip it captured.
                    EditCache.clear();
                    doc.setPlainText(lazyDocumentText(clipShownText(data)));
                } else if (rich) {
                    readRtf(data, doc);
                } else {
                    EditCache.load(data);
                    // Into the document: the editor's own setPlainText would give the text the
                    // format at the caret, which is the previous clip's.
                    doc.setPlainText(EditCache.document().toPlainText());
                }
                doc.setUndoRedoEnabled(true);
                doc.setModified(false);
                // The caret starts at the top: loading rich text leaves it behind the text,
                // where find next finds nothing.
                EditView->setTextCursor(QTextCursor(&doc));
                EditView->setUpdatesEnabled(true);
                // A large text is not kept twice: its edits show as the document's modified flag.
                lazyShown_ = lazy;
                // A large rich text shows without its formatting, which an edit saved from
                // here would lose: it is shown for reading, finding and copying only.
                EditView->setReadOnly(lazy && clipTypeFromName(row.type) == ClipType::RTF);
                LoadedText = lazy ? QString() : EditView->toPlainText();
                editorDetached_ = false;
                trimHeap = lazy;
                vpShowFormatting->setVisible(large && rich);
                vpShowFormatting->setChecked(large && !lazy);
            } else {
                ShownIsText = false;
                scrapwell::ImageCache picture;
                // A picture that cannot be decoded leaves the previous one. Decoded from the
                // stored bytes in place: the window keeps one copy of the picture, which the
                // viewer's pixmap shares.
                if (picture.loadBmp(QByteArrayView(content.data(), qsizetype(content.size()))))
                    ShownImage = picture.image();
                trimHeap = qsizetype(content.size()) >= kLazyLayoutBytes;
                if (!commentsShown) {
                    ImageView->show();
                    EditView->hide();
                }
                applyImageMode();
            }
            tc1->setCurrentIndex(0);
            tc1Change(false);
            setTextCommandsEnabled(!ImageView->isVisibleTo(tc1) && !EditView->isReadOnly());
        } else {
            // What the panes still show is another clip's: no edit of it goes to this one.
            editorDetached_ = true;
            services_.messages.showMessage(kClipDataMissingMessage, MessageIcon::Error);
        }
        memoComments->clear();
        if (stores_->NoteData.LocateKey(key)) {
            stores_->NoteData.ReadItem(content);
            memoComments->setPlainText(decodeNote(bytesOf(content)));
        }
    } catch (const qdb::EQDBError& e) {
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
    enableIfHandled(mnuProp, true);
    enableIfHandled(popProp, true);
#ifdef __GLIBC__
    // A large clip's passing copies, and a capture's when it shows its new clip, go back to
    // the heap, not to the system: handed back once the work under way is done.
    if (trimHeap)
        QTimer::singleShot(0, this, [] { malloc_trim(0); });
#endif
}

void TfrmMain::showFormatting(bool on) {
    const int selected = selectedClipRow();
    if (editorDetached_ || selected < 0 || clipList->clipKey(selected) != ShownClipKey) {
        vpShowFormatting->setChecked(!on);
        return;
    }
    // Reading and laying out the whole rich text takes a while at this size.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    richShownKey_ = on ? ShownClipKey : QString();
    // Shows it anew, an edit of either view saved first.
    ShowSelectedClip();
    QApplication::restoreOverrideCursor();
}

bool TfrmMain::moveCaretInRows(const QKeyEvent& key) {
    auto* layout = dynamic_cast<LazyTextLayout*>(EditView->document()->documentLayout());
    const int k = key.key();
    if (!layout ||
        (k != Qt::Key_Up && k != Qt::Key_Down && k != Qt::Key_Left && k != Qt::Key_Right) ||
        (key.modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier))
        return false;
    QTextCursor cursor = EditView->textCursor();
    if (!layout->inRows(cursor.position()))
        return false;
    // The editor moves by the lines of a block's layout, which a long line's rows have not,
    // and by characters as the whole block's analysis finds them, which would be all of it.
    int to = cursor.position();
    if (k == Qt::Key_Up || k == Qt::Key_Down) {
        to = k == Qt::Key_Up ? layout->positionAbove(to) : layout->positionBelow(to);
    } else {
        const int step = k == Qt::Key_Left ? -1 : 1;
        const QTextDocument& doc = *EditView->document();
        to = std::clamp(to + step, 0, doc.characterCount() - 1);
        // Not between the halves of a surrogate pair.
        if (to > 0 && to < doc.characterCount() - 1 && doc.characterAt(to).isLowSurrogate())
            to = std::clamp(to + step, 0, doc.characterCount() - 1);
    }
    cursor.setPosition(to, key.modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                               : QTextCursor::MoveAnchor);
    EditView->setTextCursor(cursor);
    return true;
}

void TfrmMain::showCaretInRows() {
    auto* layout = dynamic_cast<LazyTextLayout*>(EditView->document()->documentLayout());
    const int position = EditView->textCursor().position();
    if (!layout || !layout->inRows(position))
        return;
    // The editor scrolled to where its caret rectangle, which knows no rows, put the caret.
    const QRect caret = layout->caretRect(position).toAlignedRect();
    const QSize view = EditView->viewport()->size();
    QScrollBar* v = EditView->verticalScrollBar();
    if (caret.top() < v->value() || caret.bottom() >= v->value() + view.height())
        v->setValue(caret.center().y() - view.height() / 2);
    QScrollBar* h = EditView->horizontalScrollBar();
    if (caret.left() < h->value() || caret.right() >= h->value() + view.width())
        h->setValue(std::max(0, caret.left() - view.width() / 2));
}

void TfrmMain::EditViewExit() {
    if (EditView->viewport()->cursor().shape() == Qt::PointingHandCursor)
        EditView->viewport()->setCursor(Qt::IBeamCursor);
    saveShownClipEdit(true);
    EditorFocused = false;
}

bool TfrmMain::shownClipEdited() const {
    return !editorDetached_ && ShownIsText && !ShownClipKey.isEmpty() &&
           (lazyShown_ ? EditView->document()->isModified()
                       : EditView->toPlainText() != LoadedText);
}

void TfrmMain::keepShownClipEdit() {
    // A command (replace, case conversion) may have changed the text while the focus was
    // elsewhere: no leave of the editor saves that edit.
    if (EditorFocused || shownClipEdited())
        saveShownClipEdit(false);
}

void TfrmMain::saveShownClipEdit(bool checkSelection) {
    // The edit belongs to the clip the editor was loaded with: never to another selected row,
    // and not once the editor was emptied for want of a selection. A capture that deselects
    // every row while the user types does not lose the edit.
    if (editorDetached_ || !ShownIsText || ShownClipKey.isEmpty() ||
        (lazyShown_ && EditView->isReadOnly()))
        return;
    if (checkSelection) {
        const int selected = selectedClipRow();
        if (selected >= 0 && clipList->clipKey(selected) != ShownClipKey)
            return;
    }
    const bool lazyUnchanged = lazyShown_ && !EditView->document()->isModified();
    const QString text = lazyUnchanged ? QString() : EditView->toPlainText();
    if (lazyShown_ ? !lazyUnchanged : text != LoadedText || text.isEmpty()) {
        const std::string key = keyOf(ShownClipKey);
        const QByteArray rtf = writeRtf(*EditView->document());
        // Store errors leave the edit in the editor.
        try {
            if (stores_->ClipData.LocateKey(key))
                stores_->ClipData.ReplaceItem(std::string_view(rtf.constData(), rtf.size()));
        } catch (const qdb::EQDBError&) {
        }
        try {
            if (stores_->Details.LocateKey(key)) {
                std::string stored;
                stores_->Details.ReadItem(stored);
                QByteArray record = bytesOf(stored);
                if (record.size() < kDetailRecordSize)
                    record.append(QByteArray(kDetailRecordSize - record.size(), ' '));
                const DetailRecord detail = parseDetailRecord(record);
                const QString size = QString::number(rtf.size());
                putField(record, kDetailSize, size);
                bool toText = false;
                if (detail.type == storedClipTypeName(ClipType::DropFiles)) {
                    QStringList lines = text.split(QLatin1Char('\n'));
                    // A final line break starts no further line.
                    if (lines.size() > 1 && lines.last().isEmpty())
                        lines.removeLast();
                    toText = std::any_of(lines.begin(), lines.end(), [](const QString& line) {
                        return !QFileInfo::exists(line);
                    });
                }
                if (toText)
                    putField(record, kDetailType, storedClipTypeName(ClipType::Text));
                stores_->Details.ReplaceItem(std::string_view(record.constData(), record.size()));
                const int index = clipList->findClip(ShownClipKey);
                if (index >= 0) {
                    ClipListRow row = clipList->row(index);
                    row.size = size;
                    if (toText) {
                        row.type = clipTypeName(ClipType::Text);
                        row.icon = kIconTextClip;
                    }
                    clipList->replaceRow(index, row);
                }
            }
        } catch (const qdb::EQDBError&) {
        }
        LoadedText = lazyShown_ ? QString() : text;
        EditView->document()->setModified(false);
    }
}

void TfrmMain::tbEVSaveClick() {
    EditViewExit();
    const QString panel1 = statusPanelText(1);
    for (qdb::TQDB* store : {&stores_->ClipData, &stores_->Details, &stores_->Categories,
                             &stores_->NoteData, &stores_->HotKeys, &stores_->Rules}) {
        try {
            store->FlushIndex();
        } catch (const qdb::EQDBError& e) {
            services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        }
    }
    setStatusPanelText(1, panel1);
}

void TfrmMain::memoCommentsExit() {
    if (ShownClipKey.isEmpty())
        return;
    const std::string key = keyOf(ShownClipKey);
    const QByteArray note = encodeNote(memoComments->toPlainText());
    const std::string_view bytes(note.constData(), std::size_t(note.size()));
    try {
        if (stores_->NoteData.LocateKey(key))
            stores_->NoteData.ReplaceItem(bytes);
        else
            stores_->NoteData.AddItem(bytes, key);
    } catch (const qdb::EQDBError&) {
    }
}

void TfrmMain::mnuPasteClick() {
    if (EditView->isVisibleTo(this))
        EditView->paste();
    if (memoComments->isVisibleTo(this))
        memoComments->paste();
}

void TfrmMain::mnuClipFontClick() {
    if (!EditView->isVisibleTo(this))
        return;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, EditView->currentFont(), this);
    if (ok)
        applyClipFont(font);
}

void TfrmMain::applyClipFont(const QFont& font) {
    if (!EditView->isVisibleTo(this))
        return;
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    EditView->mergeCurrentCharFormat(format);
    tc1->setCurrentIndex(0);
    tc1Change(false);
    EditView->setFocus();
}

void TfrmMain::mnuReformatClick() {
    if (!reformatUndo_->save(writeRtf(*EditView->document()))) {
        services_.messages.showMessage(
            kUndoCopyFailedMessage.arg(reformatUndo_->fileName(), reformatUndo_->errorString()),
            MessageIcon::Error);
        return;
    }
    tc1->setCurrentIndex(0);
    tc1Change(false);
    EditView->setFocus();
    reformatDocument(*EditView->document());
    ReformatUndoAvailable = true;
}

void TfrmMain::vpUndoClick() {
    if (!ReformatUndoAvailable) {
        EditView->undo();
        return;
    }
    if (const std::optional<QByteArray> copy = reformatUndo_->restore()) {
        QTextCursor cursor(EditView->document());
        cursor.beginEditBlock();
        QTextDocument previous;
        readRtf(*copy, previous);
        cursor.select(QTextCursor::Document);
        cursor.insertFragment(QTextDocumentFragment(&previous));
        cursor.endEditBlock();
    }
    ReformatUndoAvailable = false;
}

void TfrmMain::mnuSpellCheckClick() {
    if (EditView->document()->isEmpty())
        return;
    const std::optional<SpellDictionary> dictionary =
        chooseDictionary(installedDictionaries(SpellDictionaryFolders), SpellLanguage);
    if (!dictionary) {
        services_.messages.showMessage(kNoDictionaryMessage, MessageIcon::Information);
        return;
    }
    const QString folder = applicationFolder();
    auto checker = std::make_unique<SpellChecker>(
        *dictionary,
        folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kUserDictionaryFileName);
    if (!checker->isValid()) {
        services_.messages.showMessage(kDictionaryUnreadableMessage.arg(dictionary->name),
                                       MessageIcon::Error);
        return;
    }
    if (spellCheck_)
        spellCheck_->close();
    spellCheck_ = new TfrmSpellCheck(
        EditView, std::move(checker),
        [this] {
            services_.messages.showMessage(kSpellCheckCompleteMessage, MessageIcon::Information,
                                           kSpellCheckCaption);
        },
        this);
    if (spellCheck_->start())
        spellCheck_->show();
}

TfrmSpellCheck* TfrmMain::spellCheckDialog() const {
    return spellCheck_;
}

void TfrmMain::applySpellLanguage(int languageId) {
    SpellLanguage = languageId;
}

// ---- Image scaling ----

void TfrmMain::applyImageScale(ImageScaleMode mode) {
    ImageScale = mode;
    applyImageMode();
}

void TfrmMain::applyImageMode() {
    ImageViewer->setPixmap(QPixmap::fromImage(ShownImage));
    ImageViewer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageViewer->setContentsMargins(0, 0, 0, 0);
    switch (ImageScale) {
    case ImageScaleMode::Natural:
        // Actual size at the top left; the scroll box scrolls.
        ImageViewer->setScaledContents(false);
        ImageViewer->resize(ShownImage.size());
        break;
    case ImageScaleMode::Stretch:
        // Fills the scroll box; the aspect ratio is not kept.
        ImageViewer->setScaledContents(true);
        ImageViewer->resize(ImageView->viewport()->size());
        break;
    case ImageScaleMode::FitDown:
        ImageViewer->setScaledContents(true);
        FitImageToView();
        break;
    }
}

void TfrmMain::FitImageToView() {
    if (ImageScale != ImageScaleMode::FitDown)
        return;
    const QRect fit = fitImageRect(ShownImage.size(), ImageView->size());
    // The label sits at the scroll box's top left; its margins put the picture in place.
    const int left = std::max(0, fit.left());
    const int top = std::max(0, fit.top());
    ImageViewer->setContentsMargins(left, top, 0, 0);
    ImageViewer->resize(left + fit.width(), top + fit.height());
}

// ---- Addresses in the text ----

void TfrmMain::EditViewMouseMove(const QPoint& at) {
    QWidget* viewport = EditView->viewport();
    const QTextCursor lineStart = EditView->cursorForPosition(QPoint(0, at.y()));
    const QTextBlock block = lineStart.block();
    QString lineText = block.text();
    int linePosition = block.position();
    if (lazyShown_) {
        // A large clip holds many lines in a block, parted by line separators.
        const int from = lineStart.position() - block.position();
        const int start =
            from > 0 ? int(lineText.lastIndexOf(QChar::LineSeparator, from - 1)) + 1 : 0;
        const qsizetype end = lineText.indexOf(QChar::LineSeparator, start);
        lineText = lineText.mid(start, end < 0 ? -1 : end - start);
        linePosition += start;
    }
    const std::optional<LineUrl> url = findHttpUrl(lineText);
    bool over = false;
    if (url) {
        UrlUnderPointer = url->url;
        const QTextCursor under = EditView->cursorForPosition(at);
        // The character under the pointer: the cursor position left of it, on this line, with
        // the pointer inside the character's cell.
        const QRect caret = EditView->cursorRect(under);
        int column = under.position() - linePosition;
        if (at.x() < caret.x() && column > 0)
            --column;
        over = under.block() == block && column >= 0 && url->contains(column) &&
               column < lineText.size();
    }
    viewport->setCursor(over ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

bool TfrmMain::EditViewMouseDown() {
    if (EditView->viewport()->cursor().shape() != Qt::PointingHandCursor)
        return false;
    LaunchURL(UrlUnderPointer);
    return true;
}

// ---- Commands ----

void TfrmMain::connectViewerCommands() {
    reformatUndo_ = std::make_unique<ReformatUndoFile>();
    SpellDictionaryFolders = defaultDictionaryFolders();
    viewer_ = std::make_unique<ViewerEvents>(this);
    QObject* events = viewer_.get();
    editBar_ = new EditBarControls(EditBar, EditView, events);
    connect(editBar_, &EditBarControls::saveRequested, events, [this] { tbEVSaveClick(); });
    connect(editBar_, &EditBarControls::fontDialogRequested, events,
            [this] { mnuClipFontClick(); });
    connect(editBar_, &EditBarControls::fullViewRequested, events, [this] { FullPane(); });
    connect(editBar_, &EditBarControls::copyStateChanged, events, [this](bool on) {
        // While the editor has the focus the Edit menu's "&Copy" and "Cu&t" act on it.
        if (EditorFocused) {
            enableIfHandled(mnuCopy, on);
            enableIfHandled(mnuCut, on);
        }
    });
    // Any change of the text ends what the reformat's undo copy can restore.
    connect(EditView->document(), &QTextDocument::contentsChanged, events, [this] {
        ReformatUndoAvailable = false;
        // Text replaced wholesale (emptied by the tab change, a new entry) no longer belongs to
        // the shown clip; typing and the editor's own commands keep the undo on.
        if (!EditView->document()->isUndoRedoEnabled() && !loadingClip_) {
            editorDetached_ = true;
            richShownKey_.clear();
            vpShowFormatting->setVisible(false);
            // Whatever replaced a large clip's text gets the editor's own layout back, and
            // the editing a large rich clip was shown without.
            QTextDocument* doc = EditView->document();
            if (dynamic_cast<LazyTextLayout*>(doc->documentLayout())) {
                doc->setDocumentLayout(nullptr);
                EditView->setReadOnly(false);
                lazyShown_ = false;
            }
        }
    });

    connect(EditView, &QTextEdit::cursorPositionChanged, events, [this] {
        if (!lazyShown_)
            return;
        showCaretInRows();
        // A key's move scrolls the editor after telling of it.
        QTimer::singleShot(0, viewer_.get(), [this] { showCaretInRows(); });
    });
    EditView->installEventFilter(events);
    EditView->viewport()->installEventFilter(events);
    EditView->viewport()->setMouseTracking(true);
    memoComments->installEventFilter(events);
    ImageView->installEventFilter(events);

    connect(mnuPaste, &QAction::triggered, this, [this] { mnuPasteClick(); });
    connect(vpPaste, &QAction::triggered, this, [this] { mnuPasteClick(); });
    connect(mnuUndo, &QAction::triggered, this, [this] { EditView->undo(); });
    connect(vpUndo, &QAction::triggered, this, [this] { vpUndoClick(); });
    connect(mnuClipFont, &QAction::triggered, this, [this] { mnuClipFontClick(); });
    connect(mnuReformat, &QAction::triggered, this, [this] { mnuReformatClick(); });
    connect(vpReformat, &QAction::triggered, this, [this] { mnuReformatClick(); });
    connect(mnuSpellCheck, &QAction::triggered, this, [this] { mnuSpellCheckClick(); });
    connect(vpShowFormatting, &QAction::triggered, this, [this](bool on) { showFormatting(on); });
    // "View as &HTML" needs the web pane, which this build does not have: no receiver.
    enableIfHandled(mnuViewAsHTML, false);
    enableIfHandled(vpViewAsHTML, false);
}

} // namespace scrapwell
