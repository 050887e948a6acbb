#include "ui/searchcommands.h"

#include "platform/messages.h"
#include "ui/cliplistmodel.h"
#include "ui/findclips.h"
#include "ui/findtext.h"
#include "ui/main.h"
#include "ui/textfind.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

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

ClipSearchCommands::ClipSearchCommands(TfrmMain& w, UserMessages& messages)
    : QObject(&w), w_(w), messages_(messages) {}

void ClipSearchCommands::place(QWidget* dialog) {
    const QRect frame = w_.frameGeometry();
    dialog->move(frame.left() + 15, frame.top() + 90);
}

void ClipSearchCommands::SearchClips1Click() {
    if (frmFind_) {
        frmFind_->raise();
        frmFind_->activateWindow();
        return;
    }
    w_.BulkOperation = true;
    auto* dialog = new TfrmFind(&w_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    frmFind_ = dialog;
    connect(dialog, &TfrmFind::findNowClicked, this, &ClipSearchCommands::FindNowClick);
    connect(dialog, &QDialog::finished, this, [this] {
        w_.BulkOperation = false;
        // The clip commands follow the list as the search left it.
        w_.lstDetailsChange();
    });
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
    QTreeWidgetItem* item = w_.etCategories->currentItem();
    if (!item)
        item = w_.etCategories->topLevelItem(0);
    if (item)
        query.categoryKey = item->text(1) + item->text(2) + item->text(0);

    w_.lstDetails->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w_.clipList->setPackedRows({});
    w_.ShownItemIndex = -1;
    dialog->setSearching(true);
    QElapsedTimer pump;
    pump.start();
    const QPointer<TfrmFind> alive(dialog);
    DataStores& stores = w_.stores();
    ClipSearchResult result = searchClips(
        stores.Details, stores.ClipData, stores.NoteData, query, [&](int visited, std::size_t) {
            if (pump.elapsed() >= kPumpIntervalMs) {
                w_.setStatusPanelText(2, searchProgressText(visited));
                QApplication::processEvents();
                pump.restart();
            }
            return alive && !alive->stopRequested();
        });
    const int rows = int(result.rows.size());
    w_.clipList->setPackedRows(std::move(result.rows));
    w_.lstDetails->horizontalHeader()->setSortIndicatorShown(false);
    w_.lstDetails->setColumnHidden(kClipKeyColumn, true);
    if (query.field == SearchField::Comments) {
        w_.tc1->setCurrentIndex(int(ViewerTab::Comments));
        w_.tc1Change();
    }
    QApplication::restoreOverrideCursor();
    w_.setStatusPanelText(2, searchResultsText(rows));
    w_.lstDetails->setUpdatesEnabled(true);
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
        auto* dialog = new TfrmFindText(false, &w_);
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
        auto* dialog = new TfrmFindText(true, &w_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        replaceText_ = dialog;
        connect(dialog, &TfrmFindText::findNext, this, [this, dialog] { FindTextFind(dialog); });
        connect(dialog, &TfrmFindText::replace, this,
                [this, dialog](bool all) { ReplaceTextReplace(dialog, all); });
        connect(dialog, &QDialog::finished, this, [this] { ReplaceRunning = false; });
    }
    // The plain text of the selection: a paragraph break in it is not searchable text.
    QString selected = w_.EditView->textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, u' ');
    replaceText_->findText->setText(selected);
    place(replaceText_);
    replaceText_->show();
    replaceText_->raise();
    replaceText_->activateWindow();
}

void ClipSearchCommands::showClipTab() {
    // Only a change of tab runs the tab change: on "Clip" without a selected row it would
    // empty the very text being worked on.
    if (w_.tc1->currentIndex() != int(ViewerTab::Clip)) {
        w_.tc1->setCurrentIndex(int(ViewerTab::Clip));
        w_.tc1Change();
    }
}

bool ClipSearchCommands::showFindResult(bool found) {
    if (!found) {
        QTextCursor caret = w_.EditView->textCursor();
        caret.setPosition(0);
        w_.EditView->setTextCursor(caret);
        messages_.showMessage(kEndOfDocumentMessage, MessageIcon::Information);
        return false;
    }
    showClipTab();
    w_.EditView->setFocus();
    w_.EditView->ensureCursorVisible();
    return true;
}

void ClipSearchCommands::FindTextFind(TfrmFindText* dialog) {
    QTextCursor cursor = w_.EditView->textCursor();
    const bool found = findNextInText(cursor, optionsOf(*dialog));
    w_.EditView->setTextCursor(cursor);
    showFindResult(found);
}

void ClipSearchCommands::ReplaceTextReplace(TfrmFindText* dialog, bool all) {
    ReplaceRunning = true;
    const TextFindOptions options = optionsOf(*dialog);
    const QString replacement = dialog->replaceText->text();
    const QPointer<TfrmFindText> alive(dialog);
    // Events run between the replacements; a capture that shows its clip ends the replace.
    const QString clipKey = w_.ShownClipKey;
    QTextCursor cursor = w_.EditView->textCursor();
    bool found = replaceAndFindNext(cursor, options, replacement);
    w_.EditView->setTextCursor(cursor);
    found = showFindResult(found);
    // Each search starts after the text just put in, so the loop ends at the document's end.
    while (all && found) {
        QApplication::processEvents();
        if (!ReplaceRunning || !alive || !alive->isVisible() || w_.ShownClipKey != clipKey)
            break;
        cursor = w_.EditView->textCursor();
        found = replaceAndFindNext(cursor, options, replacement);
        w_.EditView->setTextCursor(cursor);
        found = showFindResult(found);
    }
}

void ClipSearchCommands::changeCaseClick(CaseChange change) {
    showClipTab();
    w_.EditView->setFocus();
    QTextCursor cursor = w_.EditView->textCursor();
    if (cursor.hasSelection()) {
        changeSelectionCase(cursor, change);
        w_.EditView->setTextCursor(cursor);
    } else {
        // The whole text as plain text, as an edit of the clip (setPlainText would make it a
        // new text the editor no longer saves under the shown clip) that undo can take back.
        const QString text = changeCase(w_.EditView->toPlainText(), change);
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
