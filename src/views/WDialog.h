#pragma once
// Base of every dialog: a painted header with a large title and a subtitle, an optional
// decoration picture on the left, and a standard button box along the bottom edge placed outside
// the layout, so that any layout set on the dialog lands in the content band.
#include <QDialog>
#include <QDialogButtonBox>
#include <QPixmap>
#include <QString>

class WDialog : public QDialog {
    Q_OBJECT
public:
    // Construction flags.
    enum { DELETE_ON_CLOSE = 1, MODAL = 2, NO_BUTTONS = 4 };

    WDialog(QDialogButtonBox::StandardButtons buttons, QWidget* parent, int flags);

    QString title() const { return _title; }
    QString subTitle() const { return _subTitle; }
    void setTitle(const QString& title);
    void setSubTitle(const QString& subTitle);
    void setDecoration(QWidget* decoration);
    void setDecoration(const QPixmap& picture);
    QWidget* decoration() const { return _decoration; }
    QDialogButtonBox* buttonBox() const { return _buttonBox; }
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMargins();
    int buttonAreaHeight() const;

    QString _title;
    QString _subTitle;
    QWidget* _decoration = nullptr;
    QDialogButtonBox* _buttonBox;
    int _flags;
    int _topBase;
    int _bottomBase;
    int _headerHeight;
};
