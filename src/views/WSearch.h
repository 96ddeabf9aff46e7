#pragma once
// A one-line search form on a painted band: category, name, "only new elements" and Search. It
// only announces the name; whoever places it decides what to search. It can be made by type
// through the meta-object system (its constructor is invokable).
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class WSearch : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE explicit WSearch(QWidget* parent = nullptr);

signals:
    void searchAccepted(const QString& name);

public slots:
    void acceptSearch();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QComboBox* m_category = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_onlyNew = nullptr;
    QPushButton* m_search = nullptr;
};
