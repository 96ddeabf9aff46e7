/*
 * Collects an address and a display text and hands both over through linkAccepted. A start text
 * that looks like a link fills the address field, any other the text field, and the focus goes to
 * the address while that is empty, else to the text. isAllowedAddress decides both whether OK is
 * enabled and whether acceptLink goes through.
 */
#include "views/WLinkEdit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "views/KDialogLayout.h"

WLinkEdit::WLinkEdit(const QString& text, QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
    , _text(new QLineEdit(this))
    , _address(new QLineEdit(this))
{
    _text->setObjectName(QStringLiteral("text"));
    _address->setObjectName(QStringLiteral("address"));
    // Set before the start text goes in, so a longer one is cut to 300 characters.
    _text->setMaxLength(MAX_LENGTH);
    _address->setMaxLength(MAX_LENGTH);
    connect(_address, &QLineEdit::textChanged, this, &WLinkEdit::updateAccept);
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))
        || text.startsWith(QLatin1String("quillmesh://")))
        _address->setText(text);
    else
        _text->setText(text);
    auto* layout = new KDialogLayout(this);
    layout->addField(tr("Address"), _address);
    layout->addField(tr("Text"), _text);
    setMinimumWidth(320);
    setTitle(tr("Add link"));
    setSubTitle(tr("Enter link address and text to display"));
    setDecoration(QPixmap(QStringLiteral(":/wdialog/addlink.png")));
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WLinkEdit::acceptLink);
    // A start text put in the text field causes no textChanged from the address, so the first
    // state of OK is set here.
    updateAccept();
    if (_address->text().isEmpty())
        _address->setFocus();
    else
        _text->setFocus();
}

WLinkEdit* WLinkEdit::createLink(const QString& text, QWidget* parent)
{
    auto* dialog = new WLinkEdit(text, parent);
    dialog->show();
    return dialog;
}

bool WLinkEdit::isAllowedAddress(const QString& address)
{
    // Strict parsing rejects an address with illegal characters where the tolerant mode would try
    // to repair it. An address without a scheme, or an empty one, fails the scheme test below.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
            || scheme == QLatin1String("quillmesh"));
}

void WLinkEdit::updateAccept()
{
    if (QPushButton* ok = buttonBox()->button(QDialogButtonBox::Ok))
        ok->setEnabled(isAllowedAddress(_address->text()));
}

void WLinkEdit::acceptLink()
{
    const QString address = _address->text();
    // This is a public slot and can be called without the OK button, so its disabled state is not
    // enough.
    if (!isAllowedAddress(address))
        return;
    // Without a display text the address stands for itself, so the receiver gets a text that is
    // not empty.
    const QString text = _text->text().isEmpty() ? address : _text->text();
    emit linkAccepted(address, text);
    accept();
}
