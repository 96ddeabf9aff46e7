#pragma once
// The header of the program's item views; it exists so that every header has the program's own
// type.
#include <QHeaderView>

class WHeaderView : public QHeaderView {
    Q_OBJECT
public:
    WHeaderView(Qt::Orientation orientation, QWidget* parent);
};
