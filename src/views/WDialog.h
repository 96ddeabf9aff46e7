#pragma once
// Base of the program's dialogs: a painted header with title and subtitle, an optional
// decoration picture on the left, and a standard button box along the bottom edge. Any layout
// set on the dialog lands in the content band between them.
#include <QDialog>
#include <QDialogButtonBox>

class QLabel;

class WDialog : public QDialog {
    Q_OBJECT
public:
    // Construction flags, combined.
    enum { DeleteOnClose = 1, Modal = 2, NoButtons = 4 };

    WDialog(QWidget* parent, int flags);
    WDialog(QDialogButtonBox::StandardButtons buttons, QWidget* parent, int flags);

    QString title() const { return m_title; }
    QString subTitle() const { return m_subTitle; }
    void setTitle(const QString& title);
    void setSubTitle(const QString& subTitle);
    void setDecoration(const QPixmap& picture);
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMargins();
    int headerHeight() const;

    QString m_title;
    QString m_subTitle;
    QLabel* m_decoration = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
