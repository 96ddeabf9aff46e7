#pragma once
// Marks the first block of a message in a chat history with its sender, so that a click on the
// sender's name can find who it was.
#include <QTextBlockUserData>

class KHeaderUserData : public QTextBlockUserData {
public:
    KHeaderUserData(int start, int length, int objectType, int id)
        : start(start)
        , length(length)
        , objectType(objectType)
        , id(id)
    {
    }
    ~KHeaderUserData() override = default;

    int start;
    int length;
    int objectType;
    int id;
};
