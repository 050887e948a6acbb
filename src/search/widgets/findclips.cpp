/*
 * Builds the clip search dialog: a text box, two radio groups whose button ids give the search
 * field and the category choice, and the Find Now and Cancel buttons. Find Now only emits
 * findNowClicked. setSearching marks a run: while it is on, Find Now is disabled and ignored, and
 * Cancel or reject sets stopRequested instead of closing.
 */
#include "search/widgets/findclips.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace scrapwell {

namespace {

// Button ids are the caption indexes, laid out row by row in the given number of columns. With 5
// captions and 3 columns, "Comments" (id 4) sits at row 1, column 1. The first button starts
// checked.
QGroupBox* radioGroup(const QString& title, const QStringList& captions, int columns,
                      QButtonGroup*& group, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        group->addButton(radio, i);
        grid->addWidget(radio, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

TfrmFind::TfrmFind(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QVBoxLayout(this);

    auto* searchFor = new QGroupBox(QStringLiteral("Search For : "), this);
    auto* searchForLayout = new QHBoxLayout(searchFor);
    txtSearch = new QLineEdit(searchFor);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    searchForLayout->addWidget(txtSearch);
    layout->addWidget(searchFor);

    layout->addWidget(
        radioGroup(QStringLiteral("Search : "),
                   {QStringLiteral("Text "), QStringLiteral("Name "), QStringLiteral("Window"),
                    QStringLiteral("URL     "), QStringLiteral("Comments")},
                   3, rgSearch, this));
    layout->addWidget(
        radioGroup(QStringLiteral("Categories : "),
                   {QStringLiteral("Current Category"), QStringLiteral("All Categories")}, 2,
                   rgCategories, this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnFind = new QPushButton(QStringLiteral("Find Now"), this);
    btnFind->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnFind);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Guarded by searching_ as well as by the disabled button.
    connect(btnFind, &QPushButton::clicked, this, [this] {
        if (!searching_)
            emit findNowClicked();
    });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmFind::reject);
}

SearchField TfrmFind::searchField() const {
    // A negative id, meaning no button is checked, falls back to 0 (SearchField::Text). Ids 0 to 4
    // map to the enumerators in order.
    return SearchField(std::max(rgSearch->checkedId(), 0));
}

bool TfrmFind::allCategories() const {
    return rgCategories->checkedId() == 1;
}

void TfrmFind::setSearching(bool on) {
    searching_ = on;
    // Every change of state clears a pending stop, so a stop left over from one run does not end
    // the next.
    stopRequested_ = false;
    btnFind->setEnabled(!on);
}

void TfrmFind::reject() {
    if (searching_) {
        stopRequested_ = true;
        return;
    }
    QDialog::reject();
}

void TfrmFind::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    txtSearch->setFocus();
}

} // namespace scrapwell
