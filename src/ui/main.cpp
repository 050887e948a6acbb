#include "ui/main.h"

#include "ui/cliplistmodel.h"
#include "ui/panegeometry.h"
#include "ui/splitterbar.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace scrapwell {

TfrmMain::TfrmMain(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    setWindowTitle(kApplicationTitle);
    createPanes();
    createTimer1();
    createCommands();
    decorateCommands();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // No capture or timer work while the stores close.
    if (capture_)
        capture_->leaveChain();
    // The stores write their files here; the ones that failed to open do nothing.
    if (maintenance_)
        maintenance_->closeStores();
}

void TfrmMain::createPanes() {
    etCategories = new QTreeWidget;
    etCategories->setObjectName(QStringLiteral("etCategories"));
    // Column 0 is the name; columns 1 and 2 hold own id and parent id, out of sight.
    etCategories->setColumnCount(3);
    etCategories->setHeaderLabels({tr("Categories"), QString(), QString()});
    etCategories->setColumnHidden(1, true);
    etCategories->setColumnHidden(2, true);
    // Long names widen the column and bring a scroll bar instead of being cut.
    etCategories->header()->setStretchLastSection(false);
    etCategories->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    etCategories->setIconSize(QSize(16, 16));
    connect(etCategories, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { etCategoriesChange(current); });

    clipList = new ClipListModel(this);
    clipList->setObjectName(QStringLiteral("clipList"));
    lstDetails = new QTableView;
    lstDetails->setObjectName(QStringLiteral("lstDetails"));
    lstDetails->setModel(clipList);
    lstDetails->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstDetails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstDetails->setShowGrid(false);
    lstDetails->setWordWrap(false);
    lstDetails->verticalHeader()->hide();
    lstDetails->verticalHeader()->setDefaultSectionSize(19);
    lstDetails->horizontalHeader()->setStretchLastSection(false);
    lstDetails->setColumnHidden(kClipKeyColumn, true);
    const std::array<int, 6> designed{200, 50, 75, 150, 50, 150};
    for (int c = 0; c < 6; ++c)
        lstDetails->setColumnWidth(c, designed[std::size_t(c)]);
    connect(lstDetails, &QTableView::clicked, this, [this] { lstDetailsClick(); });

    // The "Clip" page: the editor bar on top, the text editor or the image below it.
    auto* clipPage = new QWidget;
    clipPage->setObjectName(QStringLiteral("ClipPage"));
    EditBar = new QToolBar(QStringLiteral("EditBar"));
    EditBar->setObjectName(QStringLiteral("EditBar"));
    EditBar->setIconSize(QSize(16, 16));
    EditView = new QTextEdit;
    EditView->setObjectName(QStringLiteral("EditView"));
    EditView->setAcceptRichText(true);
    ImageView = new QScrollArea;
    ImageView->setObjectName(QStringLiteral("ImageView"));
    ImageViewer = new QLabel;
    ImageViewer->setObjectName(QStringLiteral("ImageViewer"));
    ImageView->setWidget(ImageViewer);
    ImageView->hide();
    auto* clipLayout = new QVBoxLayout(clipPage);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->setSpacing(0);
    clipLayout->addWidget(EditBar);
    clipLayout->addWidget(EditView, 1);
    clipLayout->addWidget(ImageView, 1);

    memoComments = new QPlainTextEdit;
    memoComments->setObjectName(QStringLiteral("memoComments"));
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The web pane's bar and status: places only, hidden, as this build has no browser
    // control; without it the tab pane has the tabs "Clip" and "Comments" only.
    webbar = new QToolBar(QStringLiteral("webbar"), this);
    webbar->setObjectName(QStringLiteral("webbar"));
    webbar->hide();
    WebStatus = new QStatusBar(this);
    WebStatus->setObjectName(QStringLiteral("WebStatus"));
    WebStatus->hide();

    tc1 = new QTabWidget;
    tc1->setObjectName(QStringLiteral("tc1"));
    tc1->addTab(clipPage, QStringLiteral("Clip"));
    tc1->addTab(memoComments, QStringLiteral("Comments"));
    // A tab the user clicks runs the tab change; other parts that set the tab run it
    // themselves.
    connect(tc1->tabBar(), &QTabBar::tabBarClicked, this,
            [this](int index) { tabClicked_ = index >= 0 && index != tc1->currentIndex(); });
    connect(tc1, &QTabWidget::currentChanged, this, [this] {
        if (std::exchange(tabClicked_, false))
            tc1Change(true);
    });
    QFont tabFont(QStringLiteral("Arial"));
    tabFont.setBold(true);
    tabFont.setItalic(true);
    tc1->tabBar()->setFont(tabFont);
    tc1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; }"));

    // The panes between MainDock and StatusBar1 are placed by the window's layout (panegeometry),
    // not by a Qt layout: the host only tells when the room for them changes.
    Splitter1 = new SplitterBar(Qt::Vertical);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setFrameShape(QFrame::NoFrame);
    HSplit = new SplitterBar(Qt::Horizontal);
    HSplit->setObjectName(QStringLiteral("HSplit"));
    panes_ = new QWidget;
    panes_->setObjectName(QStringLiteral("Panes"));
    for (QWidget* pane :
         std::initializer_list<QWidget*>{etCategories, Splitter1, lstDetails, HSplit, tc1})
        pane->setParent(panes_);
    panes_->installEventFilter(this);
    setCentralWidget(panes_);
    connectSplitters();

    // Three panels of fixed widths, cut off rather than widening the window.
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto* panels = new QWidget;
    const int widths[3] = {200, 200, 322};
    int left = 0;
    const int panelHeight = QLabel(QStringLiteral("X")).sizeHint().height() + 4;
    for (int i = 0; i < 3; ++i) {
        statusPanels_[i] = new QLabel(panels);
        statusPanels_[i]->setFrameShape(QFrame::StyledPanel);
        statusPanels_[i]->setGeometry(left, 0, widths[i], panelHeight);
        left += widths[i];
    }
    statusPanels_[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panels->setMinimumHeight(panelHeight);
    StatusBar1->addWidget(panels, 1);

    // Panel 0 shows the long hint of what the mouse is over; these carry the window's hint.
    for (QWidget* pane : std::initializer_list<QWidget*>{this, lstDetails, tc1, EditView, ImageView,
                                                         EditBar, webbar})
        pane->setStatusTip(longHint(kPressF1Hint));
    ShowAppHint({});
}

QString TfrmMain::statusPanelText(int panel) const {
    return panel >= 0 && panel < 3 ? statusPanels_[panel]->text() : QString();
}

void TfrmMain::setStatusPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < 3)
        statusPanels_[panel]->setText(text);
}

QString TfrmMain::treeFileName() const {
    return settings_.dataDir + QLatin1Char('/') + kCategoryTreeFileName;
}

void TfrmMain::splashProgress(int percentage) {
    if (services_.splashProgress)
        services_.splashProgress(percentage);
}

// ---- Effects of LoadSettings on the controls. Controls this build does not have (tree
// auto-expansion, Magic Paste menus) take nothing from these calls; the capture hands
// "WavFile" to the sound player at each sound. The Paste Picker hotkey is registered in
// main_pastepicker.cpp. The spell checker's language and
// the image scaling belong to the viewer (main_view.cpp).

void TfrmMain::applySoundFile(const QString&) {}

void TfrmMain::applyCommentsFont(const QString& family, int pointSize) {
    QFont font(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    memoComments->setFont(font);
}

void TfrmMain::applyLinkColour(int urlColor) {
    clipList->setLinkColour(urlColor);
}

void TfrmMain::applyCapture(bool on) {
    // The settings loaded again after the Options dialog do not switch it on over data that
    // cannot be written.
    on = on && !dataReadOnly_;
    mnuCapOn->setChecked(on);
    if (capture_)
        capture_->setCaptureOn(on);
}
void TfrmMain::applyShowLinks(bool) {}

// ---- Category records ----

void TfrmMain::categoryAlreadyExists() {
    services_.messages.showMessage(kCategoryExistsMessage, MessageIcon::Error);
}

void TfrmMain::categoryStoreMissing() {
    services_.messages.showMessage(kCategoryFileMissingMessage, MessageIcon::Error);
    settings_.backup = false;
}

// ---- Store progress ----

void TfrmMain::setStatusText(const QString& text) {
    setStatusPanelText(1, text);
}

void TfrmMain::processPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace scrapwell
