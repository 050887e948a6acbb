// The rules list and the category purge rules: "&Filters / Rules", "Category &Properties" and
// the purge of start-up.

#include "rules/widgets/catprops.h"
#include "rules/widgets/ruledialogs.h"
#include "ui/categoryname.h"
#include "ui/iconlist.h"
#include "ui/main.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

namespace scrapwell {

void TfrmMain::connectRulesCommands() {
    // tbFilters follows the menu item.
    mnuRules->setEnabled(true);
    connect(mnuRules, &QAction::triggered, this, [this] { Filters1Click(); });
    for (QAction* action : {mnuCatProperties, popCatProperties})
        connect(action, &QAction::triggered, this, [this] { mnuCatPropsClick(); });
}

PurgeResult TfrmMain::purgeAtStart() {
    const ClipClock& clock = services_.clock ? *services_.clock : systemClock_;
    int shown = 10;
    const PurgeResult result =
        PurgeCategories({stores_->Categories, stores_->Details, stores_->ClipData,
                         stores_->NoteData, stores_->HotKeys},
                        clock.currentDateTime(), [this, &shown](int percentage) {
                            const int progress = 10 + percentage * 70 / 100;
                            if (progress != shown)
                                splashProgress(shown = progress);
                        });
    // The start goes on; the user learns that old clips may still be there.
    if (!result.storeError.isEmpty())
        services_.messages.showMessage(
            kPurgeStoppedMessage.arg(QString::number(result.deleted), result.storeError),
            MessageIcon::Warning);
    return result;
}

void TfrmMain::mnuCatPropsClick() {
    const QString key = selectedCategoryKey();
    if (!stores_ || !hasCategoryProperties(key))
        return;
    const std::optional<QString> code =
        TfrmCatProps::ask(PurgeCodeOf(stores_->Categories, key), this);
    // The rule takes effect at the next start.
    if (code)
        SetCategoryPurgeCode(stores_->Categories, services_.settings, key, *code);
}

void TfrmMain::Filters1Click() {
    if (!stores_ || DatabaseFailed)
        return;
    // The editor's tree comes from the tree file: it has to show the tree as it is now.
    writeCategoryTreeFile(treeFileName(), categoryTree());
    RuleDialogServices services{stores_->Rules,     stores_->Categories, services_.settings,
                                services_.messages, dataDir(),           treeFileName()};
    services.categoryListener = this;
    services.askCategoryName = [this] {
        QWidget* owner = QApplication::activeModalWidget();
        return TfrmCategoryName::ask(services_.messages, QString(), owner ? owner : this);
    };
    services.categoriesChanged = [this] { LoadCategoryTree(); };
    services.categoryIcon = [](int number) { return IconList::icon(number); };
    TfrmRules rules(std::move(services), this);
    rules.exec();
}

} // namespace scrapwell
