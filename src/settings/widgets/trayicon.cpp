#include "settings/widgets/trayicon.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace scrapwell {

namespace {

// A tray item that follows a checkable command of the main window both ways.
QAction* mirror(QMenu* menu, const QString& caption, QAction* command) {
    QAction* item = menu->addAction(caption);
    item->setCheckable(true);
    if (!command) {
        item->setEnabled(false);
        return item;
    }
    item->setChecked(command->isChecked());
    item->setEnabled(command->isEnabled());
    QObject::connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    QObject::connect(command, &QAction::changed, item, [item, command] {
        item->setChecked(command->isChecked());
        item->setEnabled(command->isEnabled());
    });
    // The command's own check mark changes after the trigger: the item follows it.
    QObject::connect(item, &QAction::triggered, item,
                     [item, command] { item->setChecked(command->isChecked()); });
    return item;
}

// A tray item that runs a command of the main window, usable exactly when the command is.
QAction* trigger(QMenu* menu, const QString& caption, QAction* command) {
    QAction* item = menu->addAction(caption);
    if (!command) {
        item->setEnabled(false);
        return item;
    }
    item->setEnabled(command->isEnabled());
    QObject::connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    QObject::connect(command, &QAction::changed, item,
                     [item, command] { item->setEnabled(command->isEnabled()); });
    return item;
}

} // namespace

TTrayIcon::TTrayIcon(TrayBehaviour& behaviour, TrayCommands commands, const QIcon& icon,
                     QObject* parent)
    : QObject(parent), behaviour_(behaviour), commands_(std::move(commands)) {
    pop1Owner_ = std::make_unique<QMenu>();
    pop1 = pop1Owner_.get();
    pop1->setObjectName(QStringLiteral("pop1"));
    ShowScrapwell1 = pop1->addAction(behaviour_.showHideCaption());
    connect(ShowScrapwell1, &QAction::triggered, this,
            [this] { behaviour_.ShowScrapwell1Click(); });
    popCapOn = mirror(pop1, QStringLiteral("Capture On"), commands_.captureOn);
    popMagicPaste = mirror(pop1, QStringLiteral("MagicPaste On"), commands_.magicPaste);
    Options1 = pop1->addAction(QStringLiteral("Options ..."));
    connect(Options1, &QAction::triggered, this, [this] {
        if (commands_.options)
            commands_.options();
    });
    mnuDefCat = pop1->addAction(QStringLiteral("Set Default Category"));
    connect(mnuDefCat, &QAction::triggered, this, [this] {
        if (commands_.setDefaultCategory)
            commands_.setDefaultCategory();
    });
    pop1->addSeparator();
    CaptureScreen1 = trigger(pop1, QStringLiteral("Capture Screen"), commands_.captureScreen);
    CaptureScreenArea1 =
        trigger(pop1, QStringLiteral("Capture Screen Area"), commands_.captureArea);
    pop1->addSeparator();
    ExitScrapwell1 = trigger(pop1, QStringLiteral("Exit Scrapwell"), commands_.exit);
    pop1->addSeparator();
    MoveClip1 = pop1->addAction(QStringLiteral("Move Last Clip ..."));
    connect(MoveClip1, &QAction::triggered, this, [this] {
        if (commands_.moveLastClip)
            commands_.moveLastClip();
    });
    RecentClips1 = pop1->addAction(QStringLiteral("Copy Clip ..."));
    connect(RecentClips1, &QAction::triggered, this, [this] {
        RecentClips1Click();
        popClips->popup(QCursor::pos());
    });
    // The caption is right whichever way the menu opens.
    connect(pop1, &QMenu::aboutToShow, this,
            [this] { ShowScrapwell1->setText(behaviour_.showHideCaption()); });

    popClipsOwner_ = std::make_unique<QMenu>();
    popClips = popClipsOwner_.get();
    popClips->setObjectName(QStringLiteral("popClips"));

    icon_ = std::make_unique<QSystemTrayIcon>(icon);
    icon_->setToolTip(kTrayToolTip);
    icon_->setContextMenu(pop1);
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    behaviour_.systraySimpelFunction();
                    break;
                case QSystemTrayIcon::DoubleClick:
                    behaviour_.systrayDefaultFunction();
                    break;
                default:
                    break;
                }
            });
}

TTrayIcon::~TTrayIcon() {
    if (icon_)
        icon_->hide();
}

bool TTrayIcon::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::setActive(bool on) {
    icon_->setVisible(on);
}

bool TTrayIcon::active() const {
    return icon_->isVisible();
}

void TTrayIcon::systrayShowMenu() {
    ShowScrapwell1->setText(behaviour_.showHideCaption());
    pop1->popup(QCursor::pos());
}

void TTrayIcon::RecentClips1Click() {
    popClips->clear();
    if (!commands_.recentClips)
        return;
    const auto clips = commands_.recentClips();
    QStringList names;
    for (const auto& clip : clips)
        names << clip.first;
    // Qt menus have no column breaks: a bar starts each group where a column would begin.
    for (const RecentClipItem& item : recentClipItems(names)) {
        if (item.newColumn)
            popClips->addSeparator();
        QAction* action = popClips->addAction(item.caption);
        action->setData(item.tag);
        const QString key = clips[std::size_t(item.tag - 1)].second;
        connect(action, &QAction::triggered, this, [this, key] {
            if (commands_.copyClip)
                commands_.copyClip(key);
        });
    }
}

} // namespace scrapwell
