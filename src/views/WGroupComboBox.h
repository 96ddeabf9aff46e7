#pragma once
// The drop-down list of the signed-in user's groups, ordered by name without regard to case or
// accents; each entry carries its group id.
#include <QComboBox>

class KGroup;

class WGroupComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int SORT_ROLE = Qt::UserRole + 1;

    explicit WGroupComboBox(QWidget* parent);

    // The entry of a group id, or -1.
    int indexOfGroup(int id) const;
    // The id of the current entry, or -1 when none.
    int currentGroupId() const;

public slots:
    void addGroup(KGroup* group);
};
