/*
 * Customises one or more shared items through a single page. Both static functions end in the
 * constructor, which wraps the page in a modal dialog that deletes itself on closing. OK runs
 * acceptEdit, which turns the page's fields into one XML fragment and hands the same fragment to
 * each item.
 */
#include "views/WSharedItemEdit.h"

#include <QVBoxLayout>

#include "KSharedCustom.h"
#include "KSharedItem.h"
#include "utils/assert_log.h"
#include "views/WSharedCustomize.h"

namespace {
constexpr int ITEM_EDIT_MIN_WIDTH = 400;
} // namespace

WSharedItemEdit::WSharedItemEdit(const QList<KSharedItem*>& items, QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
    , m_items(items)
{
    // m_items holds plain pointers, so the deletion of a single item rejects the whole dialog
    // before acceptEdit could use it.
    for (KSharedItem* item : items)
        connect(item, &KSharedItem::aboutToBeDeleted, this, &QDialog::reject);
    m_page = new WSharedCustomize(items, false, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    setTitle(tr("Customization"));
    setWindowTitle(tr("Customization"));
    setSubTitle(items.size() < 2 ? tr("Customize appearance of this element") : tr("Customize appearance of these elements"));
    setDecoration(QPixmap(QStringLiteral(":/wdialog/customize")));
    setMinimumWidth(ITEM_EDIT_MIN_WIDTH);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WSharedItemEdit::acceptEdit);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
}

WSharedItemEdit* WSharedItemEdit::editSharedItems(const QList<KSharedItem*>& items, QWidget* parent)
{
    auto* dialog = new WSharedItemEdit(items, parent);
    dialog->show();
    return dialog;
}

WSharedItemEdit* WSharedItemEdit::editSharedItem(KSharedItem* item, QWidget* parent)
{
    if (!item) {
        utils::assert_log("shareditem", __FILE__, __LINE__, Q_FUNC_INFO);
        return nullptr;
    }
    return editSharedItems({item}, parent);
}

void WSharedItemEdit::acceptEdit()
{
    // The texts are checked before the picture is stored. If either step fails, the dialog stays
    // open and no item has been changed.
    if (!m_page->checkTexts() || !m_page->storePicture())
        return;
    const QString fragment = m_page->toXml();
    if (fragment.isEmpty())
        return;
    for (KSharedItem* item : std::as_const(m_items)) {
        item->setCustom(fragment);
        // An item may have no custom object even after setCustom; saving is skipped for it.
        if (item->custom())
            item->custom()->save();
    }
    accept();
}
