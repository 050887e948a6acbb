#pragma once
// A box that takes digits and control keys only.

#include <QLineEdit>

namespace scrapwell {

class TNumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace scrapwell
