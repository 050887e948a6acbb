#pragma once
// The quick filter box above the clip list: typing narrows the list, Escape empties the box.

#include <QLineEdit>

namespace scrapwell {

class ClipFilterBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ClipFilterBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace scrapwell
