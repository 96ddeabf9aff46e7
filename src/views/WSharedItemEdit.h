#pragma once
// The "Customization" dialog for items selected in a view: the customisation page over them, whose
// text OK applies and saves on each item.
#include <QList>

#include "views/WDialog.h"

class KSharedItem;
class WSharedCustomize;

class WSharedItemEdit : public WDialog {
    Q_OBJECT
public:
    WSharedItemEdit(const QList<KSharedItem*>& items, QWidget* parent);

    static WSharedItemEdit* editSharedItems(const QList<KSharedItem*>& items, QWidget* parent);
    static WSharedItemEdit* editSharedItem(KSharedItem* item, QWidget* parent);

    WSharedCustomize* page() const { return m_page; }

public slots:
    void acceptEdit();

private:
    QList<KSharedItem*> m_items;
    WSharedCustomize* m_page = nullptr;
};
