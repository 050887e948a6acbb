#pragma once
// TfrmCatProps: "Category Properties", the purge rule of one category. A view over
// CatPropsForm.

#include "rules/purge.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace scrapwell {

class TNumberBox;

class TfrmCatProps : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCatProps(const QString& purgeCode, QWidget* parent = nullptr);

    const CatPropsForm& form() const { return form_; }

    void chkNeverClick();
    void chkDaysClick();
    void chkLatestClick();

    // The new purge code after "OK"; nothing after "Cancel" or any other way out.
    static std::optional<QString> ask(const QString& purgeCode, QWidget* parent);

    QGroupBox* grpPurge = nullptr;
    QCheckBox* chkNever = nullptr;
    QCheckBox* chkDays = nullptr;
    TNumberBox* txtDays = nullptr;
    QLabel* lblDays = nullptr;
    QCheckBox* chkLatest = nullptr;
    TNumberBox* txtLatest = nullptr;
    QLabel* lblClips = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showForm();
    CatPropsForm form_;
};

} // namespace scrapwell
