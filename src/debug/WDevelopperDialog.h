#pragma once
// The developers' window: the session's peer connections of the moment it opens, in a sortable
// table. Not translated: it is a diagnostic.
#include <QDialog>

class KConnectionModel;
class QGridLayout;
class QTableView;

class WDevelopperDialog : public QDialog {
    Q_OBJECT
public:
    explicit WDevelopperDialog(QWidget* parent);

    QTableView* table() const { return _table; }

private:
    QTableView* _table;
    QGridLayout* _layout;
    KConnectionModel* _model;
};
