/*
 * Lets the user edit a device name and emits it once it passes a length check. Refusals reach
 * onNameInvalid from two sides, the validator's signal and the Ok button, and both show the same
 * balloon at the field. The dialog stays open after a refusal.
 */
#include "views/WRenameDevice.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "KValidator.h"
#include "views/WError.h"

namespace {
constexpr int DEVICE_NAME_LENGTH = 25;
constexpr int MIN_LENGTH = 4;
} // namespace

WRenameDevice::WRenameDevice(const QString& name, QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
{
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(QStringLiteral("deviceName"));
    // A name already longer than 25 characters is cut to the limit here.
    m_name->setMaxLength(DEVICE_NAME_LENGTH);
    // One character that is not a space, three more that may be, then any number: at least 4 in
    // all. The case-insensitive option admits small letters.
    auto* validator = new KValidator(QRegularExpression(QStringLiteral("[A-Z0-9\\.\\-\\*\\_][A-Z0-9\\.\\-\\*\\_ ]{3}[A-Z0-9\\.\\-\\*\\_ ]*"),
                                                        QRegularExpression::CaseInsensitiveOption),
                                     this);
    m_name->setValidator(validator);
    auto* grid = new QGridLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/wrenamedevice/1")));
    grid->addWidget(picture, 0, 0);
    auto* caption = new QLabel(QStringLiteral("<b>") + tr("Public name for your device") + QStringLiteral("</b>"), this);
    caption->setBuddy(m_name);
    grid->addWidget(caption, 0, 1);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("<font color=\"#808080\">") + tr("This name will be visible by all your contacts")
                                   + QStringLiteral("</font>"),
                               this),
                    2, 1);
    // Room below for the balloon of a refused name, in any language.
    auto* space = new QLabel(this);
    grid->addWidget(space, 3, 0);
    // Measured with the same title and text that onNameInvalid shows, so the two must stay in
    // step.
    keepRoomForBalloons(space, m_name, {{tr("Invalid device name"), invalidNameText()}});
    setTitle(tr("Rename your device"));
    setDecoration(QPixmap(QStringLiteral(":/actions/rename.png")));
    setMinimumWidth(380);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WRenameDevice::onButtonsAccepted);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(validator, &KValidator::invalid, this, &WRenameDevice::onNameInvalid);
    m_name->setFocus();
}

QString WRenameDevice::invalidNameText()
{
    return tr("The device name must have between 4 and 25 characters. It can only has latin characters, figures or "
              "the following characters: .-*_");
}

void WRenameDevice::onNameInvalid()
{
    new WError(tr("Invalid device name"), invalidNameText(), this, m_name, true);
}

void WRenameDevice::onButtonsAccepted()
{
    // The pattern accepts spaces at the end, so "ab" with two spaces matches it with 4 characters
    // but counts as 2 here and is refused. Trimming serves this test only; the signal carries the
    // text as it stands in the field.
    if (m_name->text().trimmed().size() < MIN_LENGTH) {
        onNameInvalid();
        return;
    }
    // Emitted before accept(), which closes a dialog that deletes itself.
    emit namechanged(m_name->text());
    accept();
}
