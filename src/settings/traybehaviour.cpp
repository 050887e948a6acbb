#include "settings/traybehaviour.h"

namespace scrapwell {

void TrayBehaviour::mnuHideClick() {
    window_.hideWindow();
    hidden_ = true;
}

void TrayBehaviour::ShowScrapwell1Click() {
    // The window is neither hidden nor raised behind a modal dialog.
    if (window_.modalDialogOpen())
        return;
    if (hidden_) {
        window_.showWindow();
        hidden_ = false;
    } else {
        mnuHideClick();
    }
}

void TrayBehaviour::systraySimpelFunction() {
    if (window_.modalDialogOpen() || hidden_)
        return;
    window_.raiseWindow();
}

void TrayBehaviour::systrayDefaultFunction() {
    window_.showWindow();
    if (window_.windowLeft() > window_.screenWidth())
        window_.moveLeftEdge(kRecoveredLeft);
    hidden_ = false;
}

bool TrayBehaviour::closeButton(int closeButtonSetting) {
    if (closeButtonSetting != 1)
        return false;
    mnuHideClick();
    return true;
}

std::vector<RecentClipItem> recentClipItems(const QStringList& names) {
    std::vector<RecentClipItem> items;
    for (int i = 0; i < names.size(); ++i) {
        RecentClipItem item;
        item.caption = names[i].left(kRecentCaptionLength);
        item.tag = i + 1;
        item.newColumn = i >= kRecentFirstColumn && (i - kRecentFirstColumn) % kRecentColumn == 0;
        items.push_back(item);
    }
    return items;
}

} // namespace scrapwell
