/*
 * Shows the connection model through a sorting proxy, so sorting reorders the view and leaves the
 * model's rows alone.
 */
#include "debug/WDevelopperDialog.h"

#include <QGridLayout>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "debug/KConnectionModel.h"

WDevelopperDialog::WDevelopperDialog(QWidget* parent)
    : QDialog(parent, Qt::Window)
    , _table(new QTableView(this))
    , _layout(new QGridLayout(this))
    , _model(new KConnectionModel(this))
{
    setLayout(_layout);
    _layout->addWidget(_table);
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(_model);
    _table->setModel(proxy);
    _table->setSortingEnabled(true);
    _table->sortByColumn(0, Qt::AscendingOrder);
    // Widths are measured from the cells, so the model must be set before.
    _table->resizeColumnsToContents();
    _table->setAlternatingRowColors(true);
}
