#include "search/widgets/searchcommands.h"

#include "data/datastores.h"
#include "platform/messages.h"
#include "search/textmatch.h"
#include "search/widgets/searchhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace scrapwell {

namespace {

// The window is repainted and its input handled this often while a search runs.
constexpr int kPumpIntervalMs = 40;

TextFindOptions optionsOf(const TfrmFindText& dialog) {
    return {dialog.findText->text(), dialog.chkMatchCase->isChecked(),
            dialog.chkWholeWord->isChecked()};
}

} // namespace

QString searchProgressText(int visited) {
    return QStringLiteral("Searching Item ") + QString::number(visited) +
           QStringLiteral("        ");
}

QString searchResultsText(int rows) {
    return QStringLiteral("Search Results - ") + QString::number(rows) +
           QStringLiteral(" items        ");
}

ClipSearchCommands::ClipSearchCommands(SearchHost& host, UserMessages& messages, QObject* parent)
    : QObject(parent), host_(host), messages_(messages) {}

void ClipSearchCommands::place(QWidget* dialog) {
    const QRect frame = host_.searchWindow()->frameGeometry();
    dialog->move(frame.left() + 15, frame.top() + 90);
}

void ClipSearchCommands::SearchClips1Click() {
    if (frmFind_) {
        frmFind_->raise();
        frmFind_->activateWindow();
        return;
    }
    host_.searchDialogOpened();
    auto* dialog = new TfrmFind(host_.searchWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    frmFind_ = dialog;
    connect(dialog, &TfrmFind::findNowClicked, this, &ClipSearchCommands::FindNowClick);
    connect(dialog, &QDialog::finished, this, [this] { host_.searchDialogClosed(); });
    place(dialog);
    dialog->show();
}

void ClipSearchCommands::FindNowClick() {
    TfrmFind* dialog = frmFind_;
    if (!dialog || dialog->searching())
        return;
    ClipSearchQuery query;
    query.text = dialog->txtSearch->text();
    query.field = dialog->searchField();
    query.allCategories = dialog->allCategories();
    query.categoryKey = host_.searchedCategoryKey();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<TfrmFind> alive(dialog);
    ClipSearchResult result;
    const int rows = host_.listFoundClips([&](const FoundClip& collect) {
        dialog->setSearching(true);
        QElapsedTimer pump;
        pump.start();
        DataStores& stores = host_.searchedStores();
        result = searchClips(stores.Details, stores.ClipData, stores.NoteData, query, collect,
                             [&](int visited, std::size_t) {
                                 if (pump.elapsed() >= kPumpIntervalMs) {
                                     host_.showSearchStatus(searchProgressText(visited));
                                     QApplication::processEvents();
                                     pump.restart();
                                 }
                                 return alive && !alive->stopRequested();
                             });
    });
    if (query.field == SearchField::Comments)
        host_.showCommentsTab();
    QApplication::restoreOverrideCursor();
    host_.showSearchStatus(searchResultsText(rows));
    if (!alive)
        return;
    dialog->setSearching(false);
    // A stopped search keeps its rows and closes, as the cancel asked.
    if (result.stopped) {
        dialog->reject();
        return;
    }
    if (rows == 0) {
        messages_.showMessage(kNoSearchResultsMessage, MessageIcon::Information);
        return;
    }
    dialog->accept();
}

void ClipSearchCommands::FindWithinClipClick() {
    if (!findText_) {
        auto* dialog = new TfrmFindText(false, host_.searchWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        findText_ = dialog;
        connect(dialog, &TfrmFindText::findNext, this, [this, dialog] { FindTextFind(dialog); });
    }
    place(findText_);
    findText_->show();
    findText_->raise();
    findText_->activateWindow();
}

void ClipSearchCommands::ReplaceWithinClipClick() {
    if (!replaceText_) {
        auto* dialog = new TfrmFindText(true, host_.searchWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        replaceText_ = dialog;
        connect(dialog, &TfrmFindText::findNext, this, [this, dialog] { FindTextFind(dialog); });
        connect(dialog, &TfrmFindText::replace, this,
                [this, dialog](bool all) { ReplaceTextReplace(dialog, all); });
        connect(dialog, &QDialog::finished, this, [this] { ReplaceRunning = false; });
    }
    // The plain text of the selection: a paragraph break in it is not searchable text.
    QString selected = host_.clipEditor()->textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, u' ');
    replaceText_->findText->setText(selected);
    place(replaceText_);
    replaceText_->show();
    replaceText_->raise();
    replaceText_->activateWindow();
}

bool ClipSearchCommands::showFindResult(bool found) {
    QTextEdit* editor = host_.clipEditor();
    if (!found) {
        QTextCursor caret = editor->textCursor();
        caret.setPosition(0);
        editor->setTextCursor(caret);
        messages_.showMessage(kEndOfDocumentMessage, MessageIcon::Information);
        return false;
    }
    host_.showClipTab();
    editor->setFocus();
    editor->ensureCursorVisible();
    return true;
}

void ClipSearchCommands::FindTextFind(TfrmFindText* dialog) {
    QTextEdit* editor = host_.clipEditor();
    QTextCursor cursor = editor->textCursor();
    const bool found = findNextInText(cursor, optionsOf(*dialog));
    editor->setTextCursor(cursor);
    showFindResult(found);
}

void ClipSearchCommands::ReplaceTextReplace(TfrmFindText* dialog, bool all) {
    ReplaceRunning = true;
    const TextFindOptions options = optionsOf(*dialog);
    const QString replacement = dialog->replaceText->text();
    const QPointer<TfrmFindText> alive(dialog);
    // Events run between the replacements; a capture that shows its clip ends the replace.
    const QString clipKey = host_.shownClipKey();
    QTextEdit* editor = host_.clipEditor();
    QTextCursor cursor = editor->textCursor();
    bool found = replaceAndFindNext(cursor, options, replacement);
    editor->setTextCursor(cursor);
    found = showFindResult(found);
    // Each search starts after the text just put in, so the loop ends at the document's end.
    while (all && found) {
        QApplication::processEvents();
        if (!ReplaceRunning || !alive || !alive->isVisible() || host_.shownClipKey() != clipKey)
            break;
        cursor = editor->textCursor();
        found = replaceAndFindNext(cursor, options, replacement);
        editor->setTextCursor(cursor);
        found = showFindResult(found);
    }
}

void ClipSearchCommands::changeCaseClick(CaseChange change) {
    host_.showClipTab();
    QTextEdit* editor = host_.clipEditor();
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    if (cursor.hasSelection()) {
        changeSelectionCase(cursor, change);
        editor->setTextCursor(cursor);
    } else {
        // The whole text as plain text, as an edit of the clip (setPlainText would make it a
        // new text the editor no longer saves under the shown clip) that undo can take back.
        const QString text = changeCase(editor->toPlainText(), change);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
        cursor.insertText(text, QTextCharFormat());
        cursor.endEditBlock();
    }
}

} // namespace scrapwell
